// The one translation unit that compiles tinygltf (Debian's header) into the
// library, for the import alone (the export writes its text itself). It
// never touches the file system itself (the import hands it callbacks that
// keep to one folder) and decodes no image: the import only copies them,
// after reading their size from the header.
// The header's writers of whole files use std::ofstream even when the file
// system is left out, without including <fstream> then.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
