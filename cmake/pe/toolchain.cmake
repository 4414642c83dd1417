# The PE32+ firmware target: clang compiling for x86-64 Windows objects (the UEFI calling
# convention is native there), lld-link producing EFI images. No C library exists.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "--target=x86_64-unknown-windows")
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_LINKER lld-link)
# Nothing can be linked without our own library: test compilations stop at the object.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
