# The order file import and the freight accrual export without their windows.
add_library(HvImportOrdersCore STATIC FreightExport.cpp Windows1252.cpp)
target_include_directories(HvImportOrdersCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(HvImportOrdersCore PUBLIC HvDomain)
hv_layer(HvImportOrdersCore tools NO_WIDGETS)
