#include "win32/module_instance.h"

namespace {

// Written once at start-up, before the worker thread exists; only read afterwards.
HINSTANCE moduleInstance = nullptr;

}  // namespace

void SetModuleInstance(HINSTANCE instance) { moduleInstance = instance; }

HINSTANCE GetModuleInstance() {
    return moduleInstance != nullptr ? moduleInstance : GetModuleHandleA(nullptr);
}
