// Minimal stand-in: Start returns at once, Stop returns.
extern "C" __declspec(dllexport) int Start() { return 0; }
extern "C" __declspec(dllexport) void Stop() {}
