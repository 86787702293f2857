# The product folder: `cmake --install build --prefix DIR` makes one
# relocatable folder and writes nothing outside it. Programs find the
# libraries through the run path $ORIGIN/../lib, libraries each other through
# $ORIGIN, so the folder works wherever it is copied. Layout:
# docs/architecture.md ("Product folder").

# kvx-reg, the stand-in registry's editor, is the product's as the system's
# registry tool is the machine's: the documented step that registers the
# table editor, which no part of the system registers, uses it.
set(kvx_product_programs kalvex-host harlen kvx-reg)
set(kvx_product_libraries
  # platform stand-ins
  kvx_framework kvx_win kvx_data kvx_host kvx_tableeditor
  # deliverables
  kvx_quorin kvx_sylvor kvx_tamsel kvx_orvana kvx_belvik kvx_ferlin kvx_pellor kvx_wendra ketrin ambrel)

# Everything the product folder holds, built, and nothing else: the tests
# that install it depend on this, and the main job builds only this.
add_custom_target(kvx_product)
add_dependencies(kvx_product kvx_databases kvx_template)

# The build tree's programs and libraries carry the product's run paths too:
# a run path the installation rewrites is padded by CMake with empty
# elements, which the loader takes as the working folder, so that whoever
# ran a program of the build from a folder of another user's would load that
# user's libraries. $ORIGIN finds the build's lib/ as it finds the product's.
foreach(target IN LISTS kvx_product_programs)
  if(TARGET ${target})
    add_dependencies(kvx_product ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${target} RUNTIME DESTINATION bin)
  endif()
endforeach()
foreach(target IN LISTS kvx_product_libraries)
  if(TARGET ${target})
    add_dependencies(kvx_product ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${target} LIBRARY DESTINATION lib)
  endif()
endforeach()

# The read-only databases the setup copies into the user's database folders.
foreach(db gbases arm user)
  install(FILES ${CMAKE_BINARY_DIR}/data/${db}.db DESTINATION DataRO)
endforeach()
# The drawing template the setup copies into the host's template folder.
install(FILES ${CMAKE_BINARY_DIR}/data/kvxspds.dwt DESTINATION DrawSpace/Template)
# The product folder itself is on the profile's search path: the catalog
# module's menu file lies there.
install(FILES ${CMAKE_SOURCE_DIR}/catalog/objects/menu/KvxExMenu.mns DESTINATION .)
# Help: "<product>Help\X.chm" is the folder Help/X, "<product>Info\gost.chm" Info/gost.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/help/Application ${CMAKE_SOURCE_DIR}/docs/help/Harlen DESTINATION Help)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/help/gost DESTINATION Info)
# The documents the programs name (the consoles' help, the setup's boxes):
# the README and docs/*.md, with the picture the README shows.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
file(GLOB kvx_documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${kvx_documents} ${CMAKE_SOURCE_DIR}/docs/demo.png DESTINATION docs)
