// Root of the framework's object model.
//
// Every framework object has an id and a label and can be visited. The base
// implementations of the remaining queries answer "not specified" and write
// nothing; derived classes override what they know.
#pragma once

#include "norvacore/Enums.h"
#include "norvacore/Export.h"
#include "norvacore/Strings.h"

namespace Norva {

class IObject;
class IRenderStyle;
class IMaterialTexture;

// Opaque extension payload; the plug-in library never fills one.
class NORVA_CORE_API ExtensionDataContent {
 public:
  ExtensionDataContent();
  virtual ~ExtensionDataContent();
};

class NORVA_CORE_API ObjectVisitor {
 public:
  virtual ~ObjectVisitor();
  virtual void Visit(IRenderStyle* style);
  virtual void Visit(IMaterialTexture* texture);
};

class NORVA_CORE_API IObject {
 public:
  IObject();
  IObject(const IObject&);
  IObject& operator=(const IObject&);
  virtual ~IObject();

  virtual void AcceptVisitor(ObjectVisitor* visitor) = 0;
  virtual UTF8String Id() const = 0;
  virtual UTF16String Label() const = 0;
  virtual bool IsThreadSafe() const;
  virtual IsValueSpecifiedEnum ExtensionDataByTypeId(const UTF8String& typeId,
                                                     ExtensionDataContent& content) const;
  virtual IsValueSpecifiedEnum ExtensionDataChangeKeyByTypeId(const UTF8String& typeId,
                                                              SnapshotVersionEnum version,
                                                              UTF8String& changeKey) const;
  virtual IsValueSpecifiedEnum ChangeKey(SnapshotVersionEnum version, UTF8String& changeKey);
  virtual IsValueSpecifiedEnum VersionPersistentId(UTF8String& id) const;
};

}  // namespace Norva
