# The plot service reads the plot records from JSON and writes its replies
# through core_plotter_json.
if(TARGET core_plotter_json)
  target_link_libraries(zeft_cutter_lib PUBLIC core_plotter_json)
endif()

# The shipped driver descriptions go next to the executables as the resource
# folder "resources/drivers": beside `zeft` (the build's top folder) and beside
# `zeft-invoke` (tools/), where each looks for its resources first.
file(GLOB ZEFT_SHIPPED_DRIVERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/drivers/*.toml)
set(ZEFT_SHIPPED_DRIVER_COPIES)
foreach(dest ${CMAKE_BINARY_DIR}/resources/drivers ${CMAKE_BINARY_DIR}/tools/resources/drivers)
  foreach(f ${ZEFT_SHIPPED_DRIVERS})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${dest}/${name}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${dest}/${name}
                       DEPENDS ${f}
                       COMMENT "Copying the shipped driver ${name}")
    list(APPEND ZEFT_SHIPPED_DRIVER_COPIES ${dest}/${name})
  endforeach()
endforeach()
add_custom_target(zeft_shipped_drivers ALL DEPENDS ${ZEFT_SHIPPED_DRIVER_COPIES})
add_dependencies(zeft_cutter_lib zeft_shipped_drivers)

# The plot commands end to end through zeft-invoke.
if(TARGET core_plotter_json AND EXISTS ${PROJECT_SOURCE_DIR}/tools/plotc.cpp)
  add_test(NAME plot.commands_through_zeft_invoke
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/plot/tests/plot_commands.sh
                   $<TARGET_FILE:zeft-invoke> $<TARGET_FILE:plotc> ${PROJECT_SOURCE_DIR}/resources/drivers)
  set_tests_properties(plot.commands_through_zeft_invoke PROPERTIES LABELS plot TIMEOUT 120)
endif()
