# Run at build time (cmake -DSHADER_DIR=... -DOUT=... -P embed_shaders.cmake):
# writes one C++ source holding every shader file of SHADER_DIR as a string
# constant named after the file (mesh.vert: rs::shaders::mesh_vert). The
# output is rewritten only when it changes, so unchanged shaders rebuild
# nothing.
file(GLOB files "${SHADER_DIR}/*.vert" "${SHADER_DIR}/*.frag")
list(SORT files)
set(text "// Written by engine/render/embed_shaders.cmake from engine/render/shaders; edit those files.\n")
string(APPEND text "#include \"engine/render/private/shaders.h\"\n\nnamespace rs::shaders {\n")
foreach(f ${files})
  get_filename_component(name "${f}" NAME)
  string(REPLACE "." "_" id "${name}")
  file(READ "${f}" body)
  string(APPEND text "const char* const ${id} = R\"glsl(${body})glsl\";\n")
endforeach()
string(APPEND text "}  // namespace rs::shaders\n")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
