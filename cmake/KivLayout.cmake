# The installed layout, mirrored by the build tree:
#   bin/                          programs (and, in the build tree, tests and benchmarks)
#   lib/<multiarch>/kiv/          the project's shared libraries and the module Pkg_Kiv33000
#   share/kiv33000/reports/       shared report definitions
#   share/kiv/help/               help pages
# A program finds everything relative to its own directory, so the same lookup serves the
# build tree and an installed package, and no absolute path is compiled in.

# Debian's multiarch triplet (x86_64-linux-gnu); CMake learns it from the compiler.
set(KIV_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
if(KIV_MULTIARCH)
    set(KIV_INSTALL_LIBDIR lib/${KIV_MULTIARCH}/kiv)
else()
    set(KIV_INSTALL_LIBDIR lib/kiv)
endif()
set(KIV_INSTALL_REPORTSDIR ${CMAKE_INSTALL_DATADIR}/kiv33000/reports)
set(KIV_INSTALL_HELPDIR ${CMAKE_INSTALL_DATADIR}/kiv/help)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KIV_INSTALL_LIBDIR})

# Relative RUNPATHs, the same in the build tree and installed: programs look in
# ../lib/<multiarch>/kiv, libraries and the module beside themselves (set per target when
# installed, see KivPackaging.cmake). RUNPATH rather than RPATH, so LD_LIBRARY_PATH still wins.
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${KIV_INSTALL_LIBDIR}")
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
add_link_options(LINKER:--enable-new-dtags)

# __FILE__ and the debug information name files relative to the checkout and the build tree,
# so no shipped binary holds either path.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# The report definitions and help pages are copied into the build tree's share/ on every build,
# so an edit in the checkout reaches the programs run from the build tree.
add_custom_target(kiv_share_data ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/reports
            ${CMAKE_BINARY_DIR}/${KIV_INSTALL_REPORTSDIR}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/help
            ${CMAKE_BINARY_DIR}/${KIV_INSTALL_HELPDIR}
    COMMENT "Copying report definitions and help pages into the build tree")
