# Run by CPack on the staged install, just before it is packed into the .deb:
# adds the copyright and the changelog Debian asks for, compresses the manual
# pages and the changelog as Debian policy wants (gzip -9n: no name or time
# inside, so the same sources give the same bytes), and gives every file the
# usual modes whatever the umask of the checkout.

set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${stage}")
  message(FATAL_ERROR "No staged install at ${stage}")
endif()
set(doc "${stage}/share/doc/${CPACK_DEBIAN_PACKAGE_NAME}")

function(qv_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

# A changelog whose newest entry names another version would describe a
# different package.
file(STRINGS "${CPACK_QV_DEBIAN_DIR}/changelog" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${CPACK_DEBIAN_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${newest}\", "
                      "not an entry for version ${CPACK_PACKAGE_VERSION}")
endif()

file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_QV_DEBIAN_DIR}/copyright" "${doc}/copyright")
# A native package (no Debian revision) keeps its changelog as changelog.gz.
file(COPY_FILE "${CPACK_QV_DEBIAN_DIR}/changelog" "${doc}/changelog")
qv_gzip("${doc}/changelog")

file(GLOB_RECURSE pages "${stage}/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  qv_gzip("${page}")
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false "${stage}/*")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${stage}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
foreach(file IN LISTS files)
  string(FIND "${file}" "${stage}/bin/" in_bin)
  if(in_bin EQUAL 0)
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                     WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
