// Serialized assets read back into live asset instances.
//
// A VelmarAssetReader reads serialized assets from files or blobs through the
// asset API's deserializer, then extracts the instances of requested ids into
// a VelmarAssetInstanceSet. While extracting it makes every file that an
// asset URI ("zem:?asset=/..." or "zem:?asset=\...") names available as an
// ordinary file in its extraction folder, and rewrites the URI to that file's
// path; each distinct URI text is extracted once over the reader's life.
//
// Lifetime: the reader owns its deserializer, the streams it read and the
// libraries it opened, and ends them all in its destructor. Extracted
// instances are new references that the caller releases, but they are read
// through those streams: use them only while the reader exists. Blobs given
// to Read are copied and may be freed at once; extracted files stay on disk.
//
// Threads: a reader is used by one thread at a time; distinct readers may
// run on any threads at once, with distinct folders or the shared private
// one. The process-wide asset library manager is reached through
// short-lived references.
#pragma once

#include "norva/Export.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norvacore/IdSet.h"
#include "norvacore/Strings.h"

namespace Norva {

class VelmarAssetReaderState;

class NORVA_API VelmarAssetReader {
 public:
  // libraryPath: an asset library to open as a further source of referenced
  // files (empty: none; a library that fails to open is simply not used).
  // extractionFolder: where referenced files are made (empty: a private
  // folder of the process, whose extracted files are removed when the
  // platform library unloads, at the latest when the process ends). Never
  // fails visibly: without a manager or
  // deserializer every Read answers false and ExtractAssets extracts nothing.
  VelmarAssetReader(const UTF16String& libraryPath, const UTF16String& extractionFolder);
  // Releases the deserializer, closes the libraries opened for it and ends
  // every stream handed to it.
  ~VelmarAssetReader();
  VelmarAssetReader(const VelmarAssetReader&) = delete;
  VelmarAssetReader& operator=(const VelmarAssetReader&) = delete;

  // Reads serialized assets from the file at path, opened for reading only
  // and kept open until the reader ends. True when the deserializer took the
  // data; false when the file cannot be opened, when there is no
  // deserializer or when it refuses the data.
  bool Read(const UTF16String& path);
  // Reads serialized assets from a copy of `size` bytes at `bytes`, kept
  // until the reader ends. True when the deserializer took the data; false
  // when bytes is null while size is above 0, when there is no deserializer
  // or when it refuses the data.
  bool Read(unsigned int size, unsigned char* bytes);

  // Appends the instance of each id, in id order, with its library
  // references resolved and the asset URIs in it (and in the instances that
  // first connections reach) rewritten to extracted files; a URI found
  // neither in the data read nor in the constructor's library stays. Empty,
  // unknown and unresolvable ids are left out. Always true. Each instance is
  // new; the connected instances it reaches may be shared with other
  // instances of the reader (the host's deserializer builds each connected
  // asset once), and each is walked once in the reader's life, so the cost
  // grows with the data, not with the sharing. A library or library asset
  // that a reference names and that cannot be had is remembered for the
  // reader's life: every id that reaches it, in this call or a later one,
  // is left out alike, even if the library turns up meanwhile, and it is
  // looked for once. Each instance is used while the reader lives. The
  // caller releases it with `release()`.
  bool ExtractAssets(const IdSet& ids, VelmarAssetInstanceSet& instances);

  // Appends to ids every asset id of the data read so far, once each, in
  // the order first read; ids already in the set stay. False, with ids
  // untouched, when there is no deserializer.
  bool AssetIds(IdSet& ids) const;
  // Appends the instance of each id, in id order, as it was stored: library
  // references stay unresolved and asset URIs are neither extracted nor
  // rewritten, so nothing is written anywhere. Connected instances shared
  // with an instance that ExtractAssets handed out keep what it did to them.
  // Empty and unknown ids are left out. Always true. Each instance is used
  // while the reader lives. The caller releases it with `release()`.
  bool GetAssets(const IdSet& ids, VelmarAssetInstanceSet& instances);
  // The length in bytes of the file packed under exactly this asset URI in
  // the data read; false, with size untouched, when none holds it. Nothing
  // is extracted.
  bool PackedFileSize(const UTF8String& uri, unsigned long long& size) const;

  // The paths of all files extracted so far, in ascending order of their
  // URIs as UTF16String orders them, as a new array of ExtractedTextureFileCount() elements. When none
  // was extracted, files is left untouched and nothing is allocated. The int
  // is not consulted. The caller frees the array with `delete[]`.
  void ExtractedTextureFiles(int, UTF16String*& files) const;
  // The number of distinct URIs extracted so far: the length of the array
  // that ExtractedTextureFiles hands out now.
  unsigned int ExtractedTextureFileCount() const;

 private:
  VelmarAssetReaderState* const state_;
};

}  // namespace Norva
