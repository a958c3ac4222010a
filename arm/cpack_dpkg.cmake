# cpack_dpkg.cmake: run by cpack for an ARM package. dpkg-shlibdeps finds
# the libraries the game links against in the sysroot, names their
# packages from the sysroot's own package database, and reads their
# symbols files for the architecture.
set(ENV{DPKG_ADMINDIR} "${CPACK_ARM_DPKG_ADMINDIR}")
set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
