# Cross-compiles for another of Debian's architectures with Debian's cross
# compiler for ORVANTIS_TRIPLET (i686-linux-gnu, s390x-linux-gnu,
# arm-linux-gnueabihf, aarch64-linux-gnu...), linked statically so that the
# programs need no foreign loader or libraries at run time. They run through
# qemu-user, or natively where this processor runs them (i686 on x86-64).
set(ORVANTIS_TRIPLET "" CACHE STRING "The GNU triplet of the target, as Debian's cross compilers name it")
if(NOT ORVANTIS_TRIPLET)
  message(FATAL_ERROR "linux-cross.cmake needs -DORVANTIS_TRIPLET=..., for example s390x-linux-gnu")
endif()
# The checks that CMake compiles on its own are told the target as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANTIS_TRIPLET)
string(REGEX MATCH "^[^-]+" ORVANTIS_TARGET_CPU "${ORVANTIS_TRIPLET}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ORVANTIS_TARGET_CPU})
set(CMAKE_C_COMPILER ${ORVANTIS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANTIS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTIS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# qemu-user's name for the processor; none where it runs here natively.
set(ORVANTIS_QEMU_CPU_i686 "")
set(ORVANTIS_QEMU_CPU_arm arm)
set(ORVANTIS_QEMU_CPU_aarch64 aarch64)
set(ORVANTIS_QEMU_CPU_s390x s390x)
set(ORVANTIS_QEMU_CPU_powerpc64le ppc64le)
set(ORVANTIS_QEMU_CPU_mipsel mipsel)
if(ORVANTIS_QEMU_CPU_${ORVANTIS_TARGET_CPU})
  find_program(ORVANTIS_QEMU NAMES qemu-${ORVANTIS_QEMU_CPU_${ORVANTIS_TARGET_CPU}} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTIS_QEMU})
endif()
