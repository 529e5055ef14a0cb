#pragma once

#include <windows.h>

#include "winapi/unique_handle.h"

// Every owner of a Windows handle that the program keeps, each one line on
// the generic owner.
namespace trellium::winapi {

// A connection to the service control manager (OpenSCManagerW).
using UniqueServiceManager = UniqueHandle<SC_HANDLE, &CloseServiceHandle>;
// One service of it (OpenServiceW, CreateServiceW).
using UniqueService = UniqueHandle<SC_HANDLE, &CloseServiceHandle>;
// An open registry key; never one of the predefined roots.
using UniqueRegistryKey = UniqueHandle<HKEY, &RegCloseKey>;
// A kernel object closed with CloseHandle: a file (CreateFileW, whose failure
// value INVALID_HANDLE_VALUE is never put in one), a waitable timer
// (CreateWaitableTimerW), another process (OpenProcess).
using UniqueKernelHandle = UniqueHandle<HANDLE, &CloseHandle>;
using UniqueFile = UniqueKernelHandle;
using UniqueWaitableTimer = UniqueKernelHandle;
using UniqueProcess = UniqueKernelHandle;
// A registered event source (RegisterEventSourceW).
using UniqueEventSource = UniqueHandle<HANDLE, &DeregisterEventSource>;
// A copy of the process's environment block (GetEnvironmentStringsW).
using UniqueEnvironmentBlock = UniqueHandle<LPWCH, &FreeEnvironmentStringsW>;

}  // namespace trellium::winapi
