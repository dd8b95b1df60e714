// The port's opaque handles are the Win32 handles themselves.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace platform {

template <typename T>
T Native(Handle handle) {
  return reinterpret_cast<T>(handle);
}

template <typename T>
Handle ToHandle(T native) {
  return reinterpret_cast<Handle>(native);
}

}  // namespace platform
