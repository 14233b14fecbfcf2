# Runs inside cpack after the project is installed into the staging folder
# and before the package is made from it: adds what a Debian package carries
# beyond a plain install, and puts the tree in the shape Debian's policy
# asks for.

set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(usr "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${usr}/bin")
  message(FATAL_ERROR "nothing installed under ${usr}")
endif()
set(KORVANE_DEBIAN_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(docdir "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${docdir}")

configure_file("${CPACK_KORVANE_DEBIAN_DIR}/copyright.in" "${docdir}/copyright" @ONLY)

# The changelog's date honours SOURCE_DATE_EPOCH, so two builds of the same
# sources give the same file.
string(TIMESTAMP KORVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CPACK_KORVANE_DEBIAN_DIR}/changelog.in" "${docdir}/changelog.Debian" @ONLY)

# What lintian may say without a fault of the package, with the reason.
set(overrides "${usr}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
configure_file("${CPACK_KORVANE_DEBIAN_DIR}/lintian-overrides" "${overrides}/${CPACK_PACKAGE_NAME}" COPYONLY)

# CPack has stripped the programs of their symbols; the compiler's version
# notes go too, as Debian's own packaging tools do.
find_program(strip_tool NAMES strip REQUIRED)
file(GLOB programs "${usr}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${strip_tool}" --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()

# Debian keeps manual pages and changelogs compressed with the highest
# level, without a name or time stamp inside (-n) so the bytes repeat.
file(GLOB_RECURSE manpages "${usr}/share/man/*")
list(FILTER manpages EXCLUDE REGEX "\\.gz$")
foreach(file IN LISTS manpages ITEMS "${docdir}/changelog.Debian")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()

# Folders are rwxr-xr-x whatever the umask of the person building; files
# keep what the install rules gave them (rw-r--r--, programs rwxr-xr-x).
file(CHMOD_RECURSE "${usr}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(CHMOD "${usr}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
     WORLD_EXECUTE)
file(CHMOD "${docdir}/copyright" "${docdir}/changelog.Debian.gz" "${overrides}/${CPACK_PACKAGE_NAME}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
