#pragma once

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace trellium::testing {

// Points this test program's import of the system function `name` at
// `replacement` for the life of the object. The code under test is linked
// into the test program and reaches the system through the program's import
// table, so a test sees, and can fail, the very calls it makes, and the
// product needs no seam for it. The replacement must have the function's
// signature; original() is the system's function.
class ImportHook {
 public:
  ImportHook(const char* name, void* replacement) : slot_(importSlot(name)) {
    if (slot_ == nullptr) throw std::runtime_error(std::string("the test program does not import ") + name);
    original_ = *slot_;
    write(replacement);
  }
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;
  ~ImportHook() { write(original_); }

  template <typename Function>
  Function* original() const {
    return reinterpret_cast<Function*>(original_);
  }

  // Whether this test program imports the system function `name`: a program
  // that never calls a function has nothing of it to hook.
  static bool imports(const char* name) { return importSlot(name) != nullptr; }

 private:
  // The import address table entry of `name`, found by the names the image
  // keeps beside the table; null when the program does not import it.
  static void** importSlot(const char* name) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    for (; library->Name != 0; ++library) {
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) {
          return reinterpret_cast<void**>(&slots->u1.Function);
        }
      }
    }
    return nullptr;
  }

  void write(void* target) {
    DWORD protection = 0;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &protection);
    *slot_ = target;
    VirtualProtect(slot_, sizeof(void*), protection, &protection);
  }

  void** slot_;
  void* original_ = nullptr;
};

}  // namespace trellium::testing
