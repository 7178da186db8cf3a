# The nest and place records are read with the strict JSON record machinery of
# the plot job records (a key given twice is caught while parsing).
if(TARGET core_plotter_json)
  target_link_libraries(zeft_cutter_lib PUBLIC core_plotter_json)
endif()
