# The order file import and the freight accrual export without their windows.
add_library(HvImportOrdersCore STATIC FreightExport.cpp Windows1252.cpp)
target_include_directories(HvImportOrdersCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(HvImportOrdersCore PUBLIC HvDomain)
hv_layer(HvImportOrdersCore tools NO_WIDGETS)

# Their windows.
add_library(HvImportOrdersUi STATIC TFormExportFreight.cpp)
target_include_directories(HvImportOrdersUi PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(HvImportOrdersUi PUBLIC HvImportOrdersCore HvModules)
hv_layer(HvImportOrdersUi tools)
