# Renders the preview drawings into bitmaps at build time and lists them for the language bundles in
# DRAVIK_PREVIEW_BITMAPS as pairs of generated file and path inside the bundle ("bitmaps/<id>.png").
# Every preview is 660 x 390, the size of the main window's preview area (see previews/README.md).
set(DRAVIK_PREVIEW_WIDTH 660)
set(DRAVIK_PREVIEW_HEIGHT 390)

set(DRAVIK_PREVIEW_DRAWINGS "")
foreach(id RANGE 1700 1715)
  list(APPEND DRAVIK_PREVIEW_DRAWINGS pocket/${id})
endforeach()
list(APPEND DRAVIK_PREVIEW_DRAWINGS chamfer/1726 chamfer/1727)
foreach(id RANGE 1728 1733)
  list(APPEND DRAVIK_PREVIEW_DRAWINGS line/${id})
endforeach()
list(APPEND DRAVIK_PREVIEW_DRAWINGS surface/1739 surface/1741)
foreach(id RANGE 1734 1738)
  list(APPEND DRAVIK_PREVIEW_DRAWINGS hole/${id})
endforeach()
foreach(id RANGE 1716 1725)
  list(APPEND DRAVIK_PREVIEW_DRAWINGS cutout/${id})
endforeach()

set(DRAVIK_PREVIEW_BITMAPS "")
foreach(drawing IN LISTS DRAVIK_PREVIEW_DRAWINGS)
  get_filename_component(id ${drawing} NAME)
  set(svg ${CMAKE_CURRENT_SOURCE_DIR}/previews/${drawing}.svg)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/bitmaps/${id}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/bitmaps
    COMMAND dravik_svgrender ${DRAVIK_PREVIEW_WIDTH} ${DRAVIK_PREVIEW_HEIGHT} ${svg} ${png}
    DEPENDS dravik_svgrender ${svg}
    COMMENT "Preview bitmap ${id}.png")
  list(APPEND DRAVIK_PREVIEW_BITMAPS ${png} bitmaps/${id}.png)
endforeach()
