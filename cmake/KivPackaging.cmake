# Installation and the Debian packages (cpack -G DEB in the build tree, or scripts/package):
#   kiv-plano        the desktop program kivhost, the module, reports, help, desktop entry,
#                    icons, AppStream metadata, kivhost(1)
#   kiv33000-server  the application server, its systemd unit, its configuration (a
#                    conffile), kiv33000-server(8), the import kiv33000-importar and its
#                    kiv33000-importar(8) with the example files
#   kiv-comum        the libraries both need (base, wire protocol, application server core),
#                    so that a server is installed without the desktop libraries
set(KIV_DESKTOP kiv-plano)
set(KIV_SERVER kiv33000-server)
set(KIV_COMMON kiv-comum)

# Libraries and the module find the others beside themselves.
set(kiv_common_libs kiv_base kiv_wire kiv_appserver kiv_import)
set(kiv_desktop_libs kiv_dataset kiv_host kiv_rpc kiv_embeddedserver kiv_report kiv_reportui
    kiv_widgets kiv_reportscreen)
foreach(lib IN LISTS kiv_common_libs kiv_desktop_libs ITEMS Pkg_Kiv33000)
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()

install(TARGETS ${kiv_common_libs} LIBRARY DESTINATION ${KIV_INSTALL_LIBDIR} COMPONENT ${KIV_COMMON})
install(TARGETS ${kiv_desktop_libs} Pkg_Kiv33000
        LIBRARY DESTINATION ${KIV_INSTALL_LIBDIR} COMPONENT ${KIV_DESKTOP})
install(TARGETS kivhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${KIV_DESKTOP})
install(TARGETS kiv33000-server kiv33000-importar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT ${KIV_SERVER})

install(DIRECTORY ${KIV_SOURCE_REPORTS_DIR}/ DESTINATION ${KIV_INSTALL_REPORTSDIR}
        COMPONENT ${KIV_DESKTOP})
install(DIRECTORY ${KIV_SOURCE_HELP_DIR}/ DESTINATION ${KIV_INSTALL_HELPDIR} COMPONENT ${KIV_DESKTOP})

# Desktop integration: entry, icon (scalable and, when rsvg-convert is there, PNG sizes),
# AppStream metadata.
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(gen ${CMAKE_BINARY_DIR}/packaging)
install(FILES ${pkg}/kivhost.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT ${KIV_DESKTOP})
install(FILES ${pkg}/kivhost.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT ${KIV_DESKTOP})
install(FILES ${pkg}/kivhost.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT ${KIV_DESKTOP})
find_program(KIV_RSVG_CONVERT rsvg-convert)
set(kiv_generated)
if(KIV_RSVG_CONVERT)
    foreach(size 16 22 24 32 48 64 128 256)
        set(png ${gen}/icons/${size}x${size}/kivhost.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}/icons/${size}x${size}
            COMMAND ${KIV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${pkg}/kivhost.svg
            DEPENDS ${pkg}/kivhost.svg VERBATIM)
        list(APPEND kiv_generated ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                COMPONENT ${KIV_DESKTOP})
    endforeach()
else()
    message(STATUS "rsvg-convert not found: the packages carry the scalable icon only")
endif()

# Manual pages and changelogs, compressed as Debian wants them.
find_program(KIV_GZIP gzip REQUIRED)
function(kiv_gzip source output)
    get_filename_component(folder ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${KIV_GZIP} -9nc ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
# kivhost(1) in English where man looks for every user, and in Portuguese where it looks
# first for a pt_BR user (/usr/share/man/pt_BR), as Debian ships translated pages.
kiv_gzip(${pkg}/kivhost.1 ${gen}/kivhost.1.gz)
kiv_gzip(${pkg}/pt_BR/kivhost.1 ${gen}/pt_BR/kivhost.1.gz)
kiv_gzip(${pkg}/kiv33000-server.8 ${gen}/kiv33000-server.8.gz)
kiv_gzip(${pkg}/kiv33000-importar.8 ${gen}/kiv33000-importar.8.gz)
configure_file(${pkg}/changelog.in ${gen}/changelog @ONLY)
kiv_gzip(${gen}/changelog ${gen}/changelog.gz)
list(APPEND kiv_generated ${gen}/kivhost.1.gz ${gen}/pt_BR/kivhost.1.gz ${gen}/kiv33000-server.8.gz
     ${gen}/kiv33000-importar.8.gz ${gen}/changelog.gz)
add_custom_target(kiv_packaging_files ALL DEPENDS ${kiv_generated})
install(FILES ${gen}/kivhost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${KIV_DESKTOP})
install(FILES ${gen}/pt_BR/kivhost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/pt_BR/man1
        COMPONENT ${KIV_DESKTOP})
install(FILES ${gen}/kiv33000-server.8.gz ${gen}/kiv33000-importar.8.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT ${KIV_SERVER})
# An example of each file the import reads.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/exemplos/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KIV_SERVER}/exemplos COMPONENT ${KIV_SERVER})
foreach(component ${KIV_DESKTOP} ${KIV_SERVER} ${KIV_COMMON})
    install(FILES ${pkg}/copyright ${gen}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${component} COMPONENT ${component})
endforeach()

# The service: unit and its configuration file (absolute: /etc whatever the prefix).
install(FILES ${pkg}/kiv33000-server.service DESTINATION lib/systemd/system COMPONENT ${KIV_SERVER})
install(FILES ${pkg}/servidor.conf DESTINATION /etc/kiv33000 COMPONENT ${KIV_SERVER})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiv33000)
set(CPACK_PACKAGE_VENDOR "Kiv")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KIV_DESKTOP} ${KIV_SERVER} ${KIV_COMMON})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kiv maintainers <maintainers@users.noreply.c-seed-a569e7bd.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The project's own libraries are private: dpkg-shlibdeps finds them in the staged packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/kiv33000-${PROJECT_VERSION}-Linux/${KIV_COMMON}/usr/${KIV_INSTALL_LIBDIR}
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/kiv33000-${PROJECT_VERSION}-Linux/${KIV_DESKTOP}/usr/${KIV_INSTALL_LIBDIR})

set(CPACK_DEBIAN_KIV-PLANO_PACKAGE_NAME ${KIV_DESKTOP})
set(CPACK_DEBIAN_KIV-PLANO_PACKAGE_SECTION x11)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's platform and SQL plugins and
# Qt's own translations (its dialogs in the user's language).
set(CPACK_DEBIAN_KIV-PLANO_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, qt6-translations-l10n")
set(CPACK_COMPONENT_KIV-PLANO_DESCRIPTION "plano de abastecimento de voos - programa de mesa
O kivhost monta o plano de abastecimento de uma filial para um dia,
com os trechos de cada companhia aérea, e o imprime, pré-visualiza ou
grava em PDF. Usa o servidor de aplicação kiv33000-server da rede ou
um servidor embutido.")
set(CPACK_COMPONENT_KIV-PLANO_DEPENDS ${KIV_COMMON})

set(CPACK_DEBIAN_KIV33000-SERVER_PACKAGE_NAME ${KIV_SERVER})
set(CPACK_DEBIAN_KIV33000-SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_KIV33000-SERVER_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# Qt's PostgreSQL driver, for a database named postgresql://... (docs/deploy.md).
set(CPACK_DEBIAN_KIV33000-SERVER_PACKAGE_RECOMMENDS "libqt6sql6-psql")
# The maintainer scripts manage the service as dh_installsystemd's do: enabled on install
# but not started, restarted on upgrade, stopped on removal.
set(CPACK_DEBIAN_KIV33000-SERVER_PACKAGE_CONTROL_EXTRA ${pkg}/conffiles ${pkg}/postinst
    ${pkg}/prerm ${pkg}/postrm)
# Control files get the modes Debian wants (0644) whatever the umask of the checkout.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_COMPONENT_KIV33000-SERVER_DESCRIPTION "plano de abastecimento de voos - servidor de aplicação
O kiv33000-server atende as estações kivhost da rede a partir de um
banco SQLite ou PostgreSQL. Traz o serviço do systemd kiv33000-server.service,
com usuário de sistema próprio, configurado em /etc/kiv33000/servidor.conf; a
instalação o habilita, mas não o inicia antes de o administrador configurá-lo.")
set(CPACK_COMPONENT_KIV33000-SERVER_DEPENDS ${KIV_COMMON})

set(CPACK_DEBIAN_KIV-COMUM_PACKAGE_NAME ${KIV_COMMON})
set(CPACK_DEBIAN_KIV-COMUM_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_KIV-COMUM_DESCRIPTION "plano de abastecimento de voos - bibliotecas comuns
Bibliotecas privadas do kivhost e do kiv33000-server: acesso a dados, protocolo
entre estação e servidor e o núcleo do servidor de aplicação.")

include(CPack)

# The package check: builds, lints, unpacks and runs the packages (after the build, like every
# test; it runs cpack in the build tree).
add_test(NAME packaging.debian COMMAND ${CMAKE_SOURCE_DIR}/packaging/check-packages ${CMAKE_BINARY_DIR})
set_tests_properties(packaging.debian PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
# The service package's life on a fresh Debian 12 root from the mirror: install, upgrade,
# remove, purge (skipped without root or debootstrap).
add_test(NAME packaging.install-root
         COMMAND ${CMAKE_SOURCE_DIR}/packaging/check-install-root ${CMAKE_BINARY_DIR})
set_tests_properties(packaging.install-root PROPERTIES TIMEOUT 600 RUN_SERIAL ON
                     SKIP_RETURN_CODE 77)
# The service as shipped, under a real systemd (systemd-nspawn) in a Debian 12 root: SQLite,
# HTTPS with credentials, PostgreSQL over TCP and its socket, each serving a batch's plan
# (skipped without root, debootstrap or systemd-container).
add_test(NAME packaging.service-sandbox
         COMMAND ${CMAKE_SOURCE_DIR}/packaging/check-service-sandbox ${CMAKE_BINARY_DIR})
set_tests_properties(packaging.service-sandbox PROPERTIES TIMEOUT 600 RUN_SERIAL ON
                     SKIP_RETURN_CODE 77)
# The desktop entry as Debian 12's desktop-file-validate reads it: no error, no warning.
add_test(NAME packaging.desktop-entry
         COMMAND sh -c "command -v desktop-file-validate >/dev/null || { echo 'SKIP: desktop-file-validate (desktop-file-utils) is not installed'; exit 77; }; out=$(desktop-file-validate \"$1\" 2>&1); [ -z \"$out\" ] || { echo \"$out\"; exit 1; }; echo \"$1: valid\""
                 sh ${pkg}/kivhost.desktop)
set_tests_properties(packaging.desktop-entry PROPERTIES SKIP_RETURN_CODE 77)
