// Asset instances serialized into a blob, a file or text.
//
// A VelmarAssetWriter hands the instances of a set to the asset API's
// serializer once, at construction, and writes what the serializer holds on
// every Write call, in any of the three forms, as often as asked. It also
// reports the ids under which the instances are written.
//
// Lifetime: the instances are borrowed and must stay alive until the writer
// is destroyed; the writer keeps its own copy of the set, so changing the
// caller's set afterwards changes nothing. The writer owns its serializer and
// releases it in its destructor; blobs handed out are the caller's.
//
// Threads: a writer is used by one thread at a time; distinct writers of
// distinct instances may run on any threads at once. The process-wide asset
// library manager is reached through a short-lived reference.
#pragma once

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norvacore/IdSet.h"
#include "norvacore/Strings.h"

namespace Norva {

class VelmarAssetWriterState;

class NORVA_API VelmarAssetWriter {
 public:
  // Hands every non-null instance of the set to a new serializer made with
  // options; an instance the serializer refuses gets no id. Never fails
  // visibly: without a manager or serializer every Write answers false.
  VelmarAssetWriter(const VelmarAssetInstanceSet& instances,
                    const corvane::platform::assets::IAssetSerializer::Options& options);
  // Header on, connected assets included, library references kept; the
  // bytes of files that file URIs name are packed into the output when
  // packReferencedFiles is true.
  VelmarAssetWriter(const VelmarAssetInstanceSet& instances, bool packReferencedFiles);
  ~VelmarAssetWriter();
  VelmarAssetWriter(const VelmarAssetWriter&) = delete;
  VelmarAssetWriter& operator=(const VelmarAssetWriter&) = delete;

  // Serializes into a new blob of `size` bytes; true when the serializer
  // wrote it. The blob is handed over whatever the answer (size 0 and null
  // without a serializer). ids is replaced by the written ids, each once, in
  // set order. The caller frees the array with `delete[]`.
  bool Write(unsigned int& size, unsigned char*& bytes, IdSet& ids);
  // Serializes into the serializer's text form; the answer is the
  // serializer's, false without one. text is replaced only when the
  // serializer produced some.
  bool Write(UTF8String& text);
  // Serializes into the file at path, creating it or replacing it whole, the
  // way VelmarAssetIO::SaveBlobToFile does; true when every byte reached the
  // file. False when there is no serializer, when the file cannot be written
  // or replaced, or when the serializer, a write or the closing flush fails;
  // an existing file then keeps its old bytes and no new file is left. ids
  // is replaced by the written ids in every case.
  bool Write(const UTF16String& path, IdSet& ids);

 private:
  VelmarAssetWriterState* const state_;
};

}  // namespace Norva
