// The Python module norva_velmar: the plug-in library's objects (Objects.h)
// as Python types. Nothing is decided here: arguments are checked and
// converted, calls into the library run without the GIL, and the library's
// failures become norva_velmar.Error and its subclasses.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Objects.h"
#include "norva/Version.h"

namespace py = pybind11;

namespace norvapython {
namespace {

// Exception types, set when the module is made: the base, the refused
// library, and one per code of the library's reasons.
py::object gError, gLibraryError, gExtractionWarning;
// The module's start-up code fills this map with one entry per row of its kinds table, and
// Translate reads it. A code without an entry, kNone among them, is raised as plain gError.
std::map<Norva::ErrorCode, py::object> gErrorOfCode;

// Library texts are UTF-8 but may come from hostile data: invalid bytes
// become U+FFFD rather than an exception of the decoder.
py::str Str(const std::string& text) {
  // The length goes in explicitly, so a zero byte inside the text stays part of the Python string
  // instead of ending it.
  PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  // Null means that Python has already recorded an error, such as a lack of memory.
  // error_already_set picks up that error, so no message is made here.
  if (decoded == nullptr) throw py::error_already_set();
  // The decoder returns a new reference. Stealing it hands over that one count; borrowing would
  // add a second one and leak the string.
  return py::reinterpret_steal<py::str>(decoded);
}

// Keeps order and duplicates, and gives an empty list for an empty vector. Each text goes through
// Str, so one with invalid bytes does not make the whole list fail.
py::list StrList(const std::vector<std::string>& texts) {
  py::list out;
  for (const std::string& text : texts) out.append(Str(text));
  return out;
}

// Shared by the argument converters to make one form of TypeError, for example "Library(): 'path'
// must be a str or os.PathLike path, not int". It has to stay noreturn: PathArgument ends with a
// call to it and has no return statement after that.
[[noreturn]] void WrongType(const char* where, const char* parameter, const char* expected, const py::handle& got) {
  throw py::type_error(std::string(where) + ": '" + parameter + "' must be " + expected + ", not " +
                       std::string(py::str(py::type::handle_of(got).attr("__name__"))));
}

// UTF-8 of a str; a lone surrogate raises UnicodeEncodeError.
std::string Utf8Of(const py::handle& text, const char* errors) {
  // Both callers of this helper test for str first, because PyUnicode_AsEncodedString accepts
  // nothing else. They pass "strict", which is what turns a lone surrogate into an exception
  // rather than a substitute character.
  PyObject* encoded = PyUnicode_AsEncodedString(text.ptr(), "utf-8", errors);
  if (encoded == nullptr) throw py::error_already_set();
  // The conversion from bytes to std::string copies by length, so embedded zero bytes survive and
  // the result no longer depends on the Python object.
  return py::reinterpret_steal<py::bytes>(encoded);
}

// Refuses everything but str, None included, so callers with an optional text must test for None
// before they call. An empty str passes.
std::string TextArgument(const py::handle& value, const char* where, const char* parameter) {
  if (!py::isinstance<py::str>(value)) WrongType(where, parameter, "str", value);
  return Utf8Of(value, "strict");
}

// A str or an os.PathLike that gives one. The library's paths are UTF-8
// text: a file name that is no UTF-8 (surrogates from os.fsdecode) raises
// UnicodeEncodeError rather than naming another file.
std::string PathArgument(const py::handle& value, const char* where, const char* parameter) {
  // A str is taken as it stands, without a test that the path exists or is not empty. Callers that
  // cannot use an empty path have to refuse it themselves, as extract() does.
  if (py::isinstance<py::str>(value)) return Utf8Of(value, "strict");
  if (py::hasattr(value, "__fspath__")) {
    // The protocol also allows __fspath__ to return bytes. Such a result fails the str test below
    // and ends in WrongType, which then names the type of the path object and not bytes.
    py::object path = value.attr("__fspath__")();
    if (py::isinstance<py::str>(path)) return Utf8Of(path, "strict");
  }
  WrongType(where, parameter, "a str or os.PathLike path", value);
}

// Python's bool is a subclass of int, so without the first test True would pass as 1.0. Numeric
// strings are refused as well. NaN and the infinities are floats and pass through unchanged.
double NumberArgument(const py::handle& value, const char* where, const char* parameter) {
  if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value))) {
    WrongType(where, parameter, "a number", value);
  }
  return value.cast<double>();
}

// Gives a reference to the C++ object inside the Python one, not a copy. It stays valid only while
// something holds the Python object, which the binding's own argument does until the call returns.
// The type test comes first so that a wrong type gives the usual TypeError and not a cast error of
// pybind11.
template <typename T>
T& ObjectArgument(const py::handle& value, const char* where, const char* parameter, const char* expected) {
  if (!py::isinstance<T>(value)) WrongType(where, parameter, expected, value);
  return value.cast<T&>();
}

// The Python side of an asset: its handle and, read once, its summary.
struct PyAsset {
  explicit PyAsset(AssetHandle made) : handle(std::move(made)) {}
  // The summary is read at the first call and then kept, so a later change of the instance does
  // not show in it. The reference points into this object and lives as long as it does; the
  // attribute getters turn the texts into Python values before they return.
  const AssetSummary& Summary() {
    // The GIL is held: no other thread fills it meanwhile.
    if (!summary) summary = Summarize(*handle);
    return *summary;
  }
  AssetHandle handle;
  std::optional<AssetSummary> summary;
};
using PyAssetHolder = std::shared_ptr<PyAsset>;

// A null handle becomes None, which is how an empty connection reaches Python. Each call makes a
// new PyAsset, so an instance wrapped twice gives two distinct Python objects that do not compare
// equal, each with its own cached summary.
py::object Wrap(AssetHandle asset) {
  if (!asset) return py::none();
  return py::cast(std::make_shared<PyAsset>(std::move(asset)));
}

// Collects the handles in iteration order and keeps duplicates. A single Asset or a str gets the
// message about an iterable, not one about its items. The result holds copies of the handles, so
// the library call that follows can run without the GIL and touch no Python object.
std::vector<AssetHandle> AssetsArgument(const py::handle& value, const char* where, const char* parameter) {
  if (py::isinstance<PyAsset>(value) || py::isinstance<py::str>(value) || !py::hasattr(value, "__iter__")) {
    WrongType(where, parameter, "an iterable of Asset", value);
  }
  std::vector<AssetHandle> out;
  // The iteration runs Python code and uses up a generator. An exception raised by the iterator
  // passes through to the caller.
  for (py::handle item : value) {
    // A wrong item is reported by its own type and not by the container's: write_blob([asset, 3])
    // gives "write_blob(): 'assets' must hold Asset objects only, not int".
    if (!py::isinstance<PyAsset>(item)) {
      throw py::type_error(std::string(where) + ": '" + parameter + "' must hold Asset objects only, not " +
                           std::string(py::str(py::type::handle_of(item).attr("__name__"))));
    }
    out.push_back(item.cast<PyAsset&>().handle);
  }
  return out;
}

// Keeps the order and the duplicates of the ids. An item that is not a str fails in TextArgument
// under the parameter's name: extract([1], folder) gives "extract(): 'ids' must be str, not int".
std::vector<std::string> IdsArgument(const py::handle& value, const char* where, const char* parameter) {
  // A str is iterable too, one character at a time: refused, not split.
  if (py::isinstance<py::str>(value) || !py::hasattr(value, "__iter__")) {
    WrongType(where, parameter, "an iterable of str", value);
  }
  std::vector<std::string> out;
  for (py::handle item : value) out.push_back(TextArgument(item, where, parameter));
  return out;
}

// None stands for no textures and gives an empty map. Keys become UTF-8, the form in which the
// style's texture ids are set, so that the two can be matched. The map holds copies of the handles
// and no longer needs the dict once it is built.
std::map<std::string, AssetHandle> TexturesArgument(const py::handle& value, const char* where) {
  std::map<std::string, AssetHandle> out;
  if (value.is_none()) return out;
  if (!py::isinstance<py::dict>(value)) WrongType(where, "textures", "a dict of str to Asset", value);
  for (auto item : value.cast<py::dict>()) {
    // Passes item.second, so the message names the type of the wrong value: a dict with a str
    // value ends in "not str" although the argument itself is a dict.
    if (!py::isinstance<PyAsset>(item.second)) WrongType(where, "textures", "a dict of str to Asset", item.second);
    out[TextArgument(item.first, where, "textures")] = item.second.cast<PyAsset&>().handle;
  }
  return out;
}

// A blob as Python holds it: close() drops the hold, the assets keep theirs.
struct PyBlob {
  explicit PyBlob(std::shared_ptr<BlobState> read) : state(std::move(read)) {}
  // The hold taken here ends with the expression, so the reference lives only as long as state
  // does. It suits calls that keep the GIL. Code that gives up the GIL must keep the result of
  // Hold() instead, because another thread could then close the blob.
  BlobState& State() const { return *Hold(); }
  // Gives a second owner of the data, which keeps it alive through a later close(). A closed blob
  // gives a ValueError, as Python's own closed files do.
  std::shared_ptr<BlobState> Hold() const {
    if (!state) throw py::value_error("the blob is closed");
    return state;
  }
  // Null means closed. The closed property tests for that, and close() and the end of a with block
  // reset it, so closing twice does nothing.
  std::shared_ptr<BlobState> state;
};

// Property records as Python values.

struct PyProperty {
  std::string name;
  std::string type;
  py::object unit;
  unsigned int flags = 0;
  py::tuple values;
  py::tuple connections;
  py::tuple choices;
  // What a connected property stands for is what it connects to.
  py::object Value() const {
    // Connections win over values, even when the first connection is empty: connections (None,)
    // with values (0.5,) give None, not 0.5.
    if (!connections.empty()) return connections[0];
    if (!values.empty()) return values[0];
    return py::none();
  }
};

// Maps one stored entry to the nearest Python type. An unset choice and an entry of kind kNone
// both become None, whereas an empty text stays ''. A new kind needs a case of its own here, or it
// reaches Python as None.
py::object EntryValue(const Entry& entry) {
  switch (entry.kind) {
    case Entry::Kind::kText: return Str(entry.text);
    case Entry::Kind::kBoolean: return py::bool_(entry.boolean);
    case Entry::Kind::kInteger: return py::int_(entry.integer);
    // A scalar uses the first slot of numbers only; a colour below uses all four.
    case Entry::Kind::kScalar: return py::float_(entry.numbers[0]);
    case Entry::Kind::kColor:
      return py::make_tuple(entry.numbers[0], entry.numbers[1], entry.numbers[2], entry.numbers[3]);
    case Entry::Kind::kChoice:
      if (entry.text.empty()) return py::none();
      return Str(entry.text);
    case Entry::Kind::kNone: break;
  }
  return py::none();
}

// Makes a fresh snapshot at each access: changes to the instance show only after properties is
// read again, and connected assets come as new Asset objects each time. Python code that looks up
// many properties should keep the mapping instead of asking the asset again for each name.
py::object PropertiesOf(PyAsset& asset) {
  std::vector<PropertyRecord> records = ReadProperties(*asset.handle);
  py::dict properties;
  for (PropertyRecord& record : records) {
    PyProperty property;
    property.name = record.name;
    property.type = record.type;
    // Both arms are converted to py::object because a conditional expression needs one common
    // type, and str and None are separate wrapper types.
    property.unit = record.hasUnit ? py::object(Str(record.unit)) : py::object(py::none());
    property.flags = record.flags;
    py::list values;
    for (const Entry& entry : record.entries) values.append(EntryValue(entry));
    property.values = py::tuple(values);
    py::list connections;
    // The handle is moved out of the record, which is why the loop takes records by non-const
    // reference. After this line the record's connections are empty.
    for (AssetHandle& connected : record.connections) connections.append(Wrap(std::move(connected)));
    property.connections = py::tuple(connections);
    property.choices = py::tuple(StrList(record.choices));
    // A dict keeps the order of insertion, so the mapping follows the order of the records. Should
    // two records have the same name, the later one replaces the earlier.
    properties[Str(record.name)] = py::cast(std::move(property));
  }
  // The proxy refuses assignment, and the dict behind it is held by nothing else once this
  // function returns, so the mapping cannot change any more.
  return py::module_::import("types").attr("MappingProxyType")(properties);
}

py::tuple DocumentTuple(Document document);

// Render-style members: (getter, setter) pairs of the record, exposed as an
// optional Python value each.

template <typename Value>
using StyleGetter = Norva::IsValueSpecifiedEnum (Norva::RenderStyle::*)(Value&) const;
template <typename Value>
using StyleSetter = void (Norva::RenderStyle::*)(const Value&);

// Gives all four fractions, so a colour that was set from three numbers reads back with its alpha
// as the fourth.
py::object ColorTuple(const Norva::Color& color) {
  return py::make_tuple(color.FractionRed(), color.FractionGreen(), color.FractionBlue(), color.FractionAlpha());
}

// Takes a tuple or a list, not any iterable, because the length must be known before the numbers
// are read. No range is tested at this point: the numbers go to Norva::Color as given.
Norva::Color ColorArgument(const py::handle& value, const char* where, const char* parameter) {
  if (!py::isinstance<py::tuple>(value) && !py::isinstance<py::list>(value)) {
    WrongType(where, parameter, "a tuple of 3 or 4 numbers", value);
  }
  py::sequence numbers = value.cast<py::sequence>();
  if (numbers.size() != 3 && numbers.size() != 4) {
    throw py::value_error(std::string(where) + ": '" + parameter + "' must hold 3 or 4 numbers, not " +
                          std::to_string(numbers.size()));
  }
  // The last default is an alpha of 1. The value (1, 0.5, 0) overwrites the first three slots only
  // and gives 1, 0.5, 0, 1, while (1, 0.5, 0, 0.25) replaces all four.
  double parts[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < numbers.size(); ++i) parts[i] = NumberArgument(numbers[i], where, parameter);
  return Norva::Color(parts[0], parts[1], parts[2], parts[3]);
}

// Unlike the RenderStyle setters, this one has no separate message for None: it fails the tuple
// test, so scale, offset and size_for_scale refuse it with "must be a tuple of 2 numbers, not
// NoneType". A tuple of three gives a ValueError that names the length found.
std::pair<double, double> PairArgument(const py::handle& value, const char* where, const char* parameter) {
  if (!py::isinstance<py::tuple>(value) && !py::isinstance<py::list>(value)) {
    WrongType(where, parameter, "a tuple of 2 numbers", value);
  }
  py::sequence numbers = value.cast<py::sequence>();
  if (numbers.size() != 2) {
    throw py::value_error(std::string(where) + ": '" + parameter + "' must hold 2 numbers, not " +
                          std::to_string(numbers.size()));
  }
  // The elements of a braced list are evaluated from left to right, so when both numbers are wrong
  // the error is about the first.
  return {NumberArgument(numbers[0], where, parameter), NumberArgument(numbers[1], where, parameter)};
}

// The colour, number and texture members of RenderStyle call this before they convert anything.
// Otherwise None would be reported as a wrong type, which would not tell the caller that clearing
// a value is impossible.
[[noreturn]] void NoUnset(const char* name) {
  throw py::type_error(std::string("RenderStyle.") + name +
                       ": a specified value cannot be unset; start from a new RenderStyle");
}

template <typename Class>
void ColorMember(Class& style, const char* name, StyleGetter<Norva::Color> get, StyleSetter<Norva::Color> set) {
  // The accessors keep the member pointers by value and name as a bare pointer. The name must
  // therefore be a string literal or other text that lives as long as the module; a temporary
  // string would leave the setter with a dangling pointer.
  style.def_property(
      name,
      [get](const Norva::RenderStyle& self) -> py::object {
        Norva::Color color;
        // The getter's answer decides and not the colour, so a colour that was set to the default
        // value still differs from one that was never set.
        return (self.*get)(color) == Norva::kValueSpecified ? ColorTuple(color) : py::none();
      },
      [set, name](Norva::RenderStyle& self, const py::object& value) {
        // Tested ahead of the conversion: style.diffuse_color = None gives
        // "RenderStyle.diffuse_color: a specified value cannot be unset; start from a new
        // RenderStyle".
        if (value.is_none()) NoUnset(name);
        (self.*set)(ColorArgument(value, "RenderStyle", name));
      },
      "The record's value as (red, green, blue, alpha); None until set. Three numbers set an opaque colour.");
}

template <typename Class>
void NumberMember(Class& style, const char* name, StyleGetter<double> get, StyleSetter<double> set) {
  style.def_property(
      name,
      [get](const Norva::RenderStyle& self) -> py::object {
        // The starting 0 is never shown. If the record has no number the answer is None, so a
        // number set to 0 reads as 0.0 and stays distinct from an unset one.
        double number = 0;
        return (self.*get)(number) == Norva::kValueSpecified ? py::object(py::float_(number)) : py::none();
      },
      [set, name](Norva::RenderStyle& self, const py::object& value) {
        if (value.is_none()) NoUnset(name);
        (self.*set)(NumberArgument(value, "RenderStyle", name));
      },
      "The record's number; None until set.");
}

template <typename Class>
void TextureMember(Class& style, const char* name, StyleGetter<Norva::UTF8String> get,
                   StyleSetter<Norva::UTF8String> set) {
  style.def_property(
      name,
      [get](const Norva::RenderStyle& self) -> py::object {
        Norva::UTF8String id;
        // Passes pointer and length together so that the id is copied whole, then decodes it with
        // Str. The explicit py::object gives both arms of the conditional the same type.
        return (self.*get)(id) == Norva::kValueSpecified ? py::object(Str(std::string(id.Value(), id.Length())))
                                                         : py::none();
      },
      [set, name](Norva::RenderStyle& self, const py::object& value) {
        if (value.is_none()) NoUnset(name);
        (self.*set)(Norva::UTF8String(TextArgument(value, "RenderStyle", name)));
      },
      "The texture id of the record's channel; None until set.");
}

// The library's failures as Python exceptions.
void Translate(std::exception_ptr pending) {
  // An exception that matches no handler leaves this function again through the rethrow, and
  // pybind11 then offers it to its other translators. Handlers are tried in the order written, so
  // LibraryFailure, which also carries a place in the file, stands before the general Failure.
  try {
    if (pending) std::rethrow_exception(pending);
  } catch (const LibraryFailure& failure) {
    // The exception object is made first because the place and the reason are attributes of the
    // instance. The code attribute is not set here, so a LibraryError reads None from the base
    // class.
    py::object error = gLibraryError(Str(failure.what()));
    error.attr("file") = Str(failure.file);
    error.attr("line") = failure.line;
    error.attr("column") = failure.column;
    error.attr("reason") = Str(failure.reason);
    PyErr_SetObject(gLibraryError.ptr(), error.ptr());
  } catch (const Failure& failure) {
    // For kIO this finds FileError, which Python code can catch as norva_velmar.Error or as
    // OSError. A code missing from the map is raised as the base type and still carries its name
    // in code.
    auto found = gErrorOfCode.find(failure.code());
    const py::object& type = found != gErrorOfCode.end() ? found->second : gError;
    py::object error = type(Str(failure.what()));
    // For kNone nothing is set on the instance, and reading code falls through to the None that
    // the Error class holds.
    if (failure.code() != Norva::ErrorCode::kNone) error.attr("code") = Norva::ErrorCodeName(failure.code());
    PyErr_SetObject(type.ptr(), error.ptr());
  } catch (const ClosedFailure& failure) {
    // Use of a closed object is a mistake of the calling Python code, so it gives a plain
    // ValueError, the same type as from PyBlob::Hold. An except clause for norva_velmar.Error does
    // not catch it.
    PyErr_SetString(PyExc_ValueError, failure.what());
  }
}

// Makes the class by calling Python's type(name, bases, members), so the docstring and several
// bases can be given at once. The new type is published in the module and also returned, since the
// translator needs it without a lookup by name.
py::object NewError(py::module_& module, const char* name, const py::tuple& bases, const char* doc) {
  py::dict members;
  members["__doc__"] = doc;
  // Without this entry the class would not carry the module's name, and tracebacks could not show
  // it as norva_velmar.Error.
  members["__module__"] = "norva_velmar";
  py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
      name, bases, members);
  module.attr(name) = type;
  return type;
}

// What the glTF export and import give, as Python values.
struct PyGltf {
  py::object document;  // str for a .gltf, bytes for a .glb
  py::list images;
  py::list dropped;
  py::list kept;
};
struct PyGltfLibrary {
  std::string library;
  py::list images;
  py::list dropped;
};

// Turns each note into a tuple in the fixed order asset id, property, message. Export and import
// both use it, so a change of the order here alters dropped and kept in both results.
py::list Notes(const std::vector<Norva::GltfNote>& notes) {
  py::list out;
  for (const Norva::GltfNote& note : notes) {
    out.append(py::make_tuple(Str(note.assetId), Str(note.property), Str(note.message)));
  }
  return out;
}

// Names are decoded as text, but the content becomes bytes, a copy that must not pass through any
// decoder.
py::list Images(const std::vector<Norva::GltfImageFile>& images) {
  py::list out;
  for (const Norva::GltfImageFile& image : images) out.append(py::make_tuple(Str(image.name), py::bytes(image.bytes)));
  return out;
}

// Does the work for both Asset.to_gltf and the module's to_gltf. Arguments are checked and copied
// into C++ values first, the export then runs without the GIL, and Python values are built only
// once the GIL is held again.
py::object GltfOf(const py::object& materials, const char* where, const py::object& binary, const py::object& embed,
                  const py::object& stem) {
  const std::vector<AssetHandle> handles = AssetsArgument(materials, where, "materials");
  // Only a real bool is accepted. Going by truth value would let a str such as "no" count as true.
  if (!py::isinstance<py::bool_>(binary)) WrongType(where, "binary", "bool", binary);
  if (!py::isinstance<py::bool_>(embed)) WrongType(where, "embed_images", "bool", embed);
  Norva::GltfExportOptions options;
  options.binary = binary.cast<bool>();
  options.embedImages = embed.cast<bool>();
  options.imageStem = TextArgument(stem, where, "image_stem");
  // Declared outside the inner block, because that block ends to take the GIL back and the
  // conversions after it still need the result.
  Norva::GltfExportResult result;
  {
    py::gil_scoped_release unlocked;
    result = ExportGltf(handles, options);
  }
  PyGltf out;
  // A .glb is binary data and must reach Python as bytes; a .gltf is JSON text and becomes a str.
  out.document = options.binary ? py::object(py::bytes(result.document)) : py::object(Str(result.document));
  out.images = Images(result.images);
  out.dropped = Notes(result.dropped);
  out.kept = Notes(result.kept);
  return py::cast(std::move(out));
}

// The document is taken by value, so its file references can be moved into the Python objects.
// Callers pass it with std::move to avoid copying the text and the list.
py::tuple DocumentTuple(Document document) {
  py::list files;
  for (Norva::FileReference& file : document.files) files.append(py::cast(std::move(file)));
  return py::make_tuple(Str(document.json), files);
}

}  // namespace
}  // namespace norvapython

// Runs once, at the import. Order matters at the start: Error must exist before it can serve as a
// base, and all the exception types must be stored before the translator that uses them is
// registered.
PYBIND11_MODULE(norva_velmar, module) {
  using namespace norvapython;
  module.doc() = "Python bindings of the norva-velmar plug-in library: asset libraries, blobs, material "
                 "documents and the render-style conversions.";
  // Asks the loaded library and not the version macros, so Python sees the version in use even
  // when the module was compiled against another header.
  module.attr("__version__") = Norva::LibraryVersion::String();

  gError = NewError(module, "Error", py::make_tuple(py::reinterpret_borrow<py::object>(PyExc_Exception)),
                    "A failure of the library. The message is the library's reason; code is its name of the "
                    "reason's kind ('not_found', 'io', ...), or None when the library gave none.");
  // The default for the whole family: an exception whose instance has no code of its own reads
  // None here instead of raising AttributeError.
  gError.attr("code") = py::none();
  gLibraryError = NewError(module, "LibraryError", py::make_tuple(gError),
                           "A library file refused: file, line, column (both 0 when the cause has no place in "
                           "the file) and reason tell where and why.");
  // The built-in types serve as second bases below, so Python code that knows nothing of this
  // module can still catch a bad argument as ValueError and a file failure as OSError. An OSError
  // made from one argument has errno None, so the message and code carry the cause.
  const auto value = py::reinterpret_borrow<py::object>(PyExc_ValueError);
  const auto os = py::reinterpret_borrow<py::object>(PyExc_OSError);
  // One row per code that gets a class of its own. A new code works without a row, since Translate
  // falls back to Error, but Python code can then tell it apart only by the code attribute.
  const struct {
    Norva::ErrorCode code;
    const char* name;
    py::tuple bases;
    const char* doc;
  } kinds[] = {
      {Norva::ErrorCode::kInvalidArgument, "InvalidArgumentError", py::make_tuple(gError, value),
       "An argument that cannot be used as given."},
      {Norva::ErrorCode::kNotFound, "NotFoundError", py::make_tuple(gError), "No such file, asset id or image file."},
      {Norva::ErrorCode::kLibraryNotOpen, "LibraryNotOpenError", py::make_tuple(gError),
       "A library that the call needs (the system library, a material's own library) is not open."},
      {Norva::ErrorCode::kIO, "FileError", py::make_tuple(gError, os),
       "A file that could not be opened, read, written or replaced."},
      {Norva::ErrorCode::kFormat, "FormatError", py::make_tuple(gError),
       "Data that is not serialized assets that can be read: truncated, corrupt or of another kind."},
      {Norva::ErrorCode::kLimitExceeded, "LimitExceededError", py::make_tuple(gError),
       "More than the library's interface can carry (a blob of 4 GiB or more)."},
      {Norva::ErrorCode::kUnsupported, "UnsupportedError", py::make_tuple(gError),
       "An asset that cannot take part in the call (not a material, or without asset definition)."},
  };
  for (const auto& kind : kinds) gErrorOfCode[kind.code] = NewError(module, kind.name, kind.bases, kind.doc);
  // Derived from UserWarning and not from Error: an except clause for Error does not catch it, and
  // Python's warning filters decide whether it is shown, hidden or raised.
  gExtractionWarning = NewError(module, "ExtractionWarning",
                                py::make_tuple(py::reinterpret_borrow<py::object>(PyExc_UserWarning)),
                                "Blob.extract() left an asset or a file out; the message is the library's reason.");
  py::register_exception_translator(&Translate);

  // No constructor is bound, so Python receives these objects from the library and cannot make
  // them. The path texts are decoded anew at each access.
  py::class_<Norva::FileReference>(module, "FileReference", "One file that a material document names.")
      .def_property_readonly(
          "uri", [](const Norva::FileReference& file) { return Str(std::string(file.uri.Value(), file.uri.Length())); },
          "The path exactly as the document writes it.")
      .def_property_readonly(
          "full_path",
          [](const Norva::FileReference& file) {
            return Str(std::string(file.fullPath.Value(), file.fullPath.Length()));
          },
          "Where the file is: the uri itself when absolute, else where it was found; empty when nowhere.")
      .def_property_readonly(
          "is_absolute", [](const Norva::FileReference& file) { return file.isAbsolute; },
          "True when the uri is absolute.")
      .def("__repr__", [](const Norva::FileReference& file) {
        // Quoting is left to Python's repr, which escapes quotes and control characters. A
        // reference found nowhere reads FileReference(uri='a.png', full_path='',
        // is_absolute=False).
        return "FileReference(uri=" + std::string(py::repr(Str(std::string(file.uri.Value(), file.uri.Length())))) +
               ", full_path=" +
               std::string(py::repr(Str(std::string(file.fullPath.Value(), file.fullPath.Length())))) +
               ", is_absolute=" + (file.isAbsolute ? "True" : "False") + ")";
      });

  // Bound without a constructor and with read-only attributes, as these objects are a record of
  // what was read. Assigning to one would not change the asset.
  py::class_<PyProperty>(module, "Property", "One named property of an asset, read when asked for.")
      .def_readonly("name", &PyProperty::name, "The property's name.")
      .def_readonly("type", &PyProperty::type,
                    "Its type as the library file names it: 'text', 'scalar', 'color', 'texture', ...")
      .def_readonly("unit", &PyProperty::unit, "A scalar's unit ('cm', 'm', ...; '' for none); None for others.")
      .def_readonly("flags", &PyProperty::flags, "The property's flag bits (0x1: a file path).")
      .def_readonly("values", &PyProperty::values,
                    "Every entry of its value: float, bool, int, str, an (r, g, b, a) tuple or a choice's entry "
                    "name (None for a choice of no entry).")
      .def_readonly("connections", &PyProperty::connections,
                    "The assets connected to it, in order (None for an empty connection).")
      .def_property_readonly("value", &PyProperty::Value,
                             "The first connected asset when it has connections, else the first entry of values, "
                             "else None.")
      .def_readonly("choices", &PyProperty::choices, "A choice list's entry names; empty for other types.")
      .def("__repr__", [](const PyProperty& self) {
        // Shows the value that Value() picks: a scalar named gloss with the value 0.5 reads
        // "<Property gloss: scalar = 0.5>". For a connected property this calls the asset's own
        // repr, which reads that asset's summary.
        return "<Property " + self.name + ": " + self.type + " = " +
               std::string(py::repr(self.Value())) + ">";
      });

  py::class_<PyAsset, PyAssetHolder>(module, "Asset",
                                     "An asset instance. It ends when the last Python reference to it goes.")
      .def_property_readonly(
          "id", [](PyAsset& self) { return Str(self.handle->id()); },
          "The id it was asked for in its library or blob; a connected or new asset's own instance id.")
      .def_property_readonly(
          "schema", [](PyAsset& self) { return Str(self.Summary().schema); }, "The schema name: 'GenericSchema', ...")
      .def_property_readonly(
          "type", [](PyAsset& self) { return Str(self.Summary().type); },
          "The asset type: 'materialappearance', 'texture', ...")
      .def_property_readonly(
          "name", [](PyAsset& self) { return Str(self.Summary().name); }, "The UIName text; '' when there is none.")
      .def_property_readonly(
          "definition", [](PyAsset& self) { return Str(self.Summary().definition); },
          "The id of the library asset it was made from; '' when unknown.")
      .def_property_readonly(
          "library", [](PyAsset& self) { return Str(self.Summary().library); },
          "The identifier of that asset's library; '' when unknown.")
      .def_property_readonly(
          "keywords", [](PyAsset& self) { return StrList(self.Summary().keywords); }, "The definition's keywords.")
      .def_property_readonly(
          "categories", [](PyAsset& self) { return StrList(self.Summary().categories); },
          "The definition's categories.")
      .def_property_readonly("properties", &PropertiesOf,
                             "A read-only mapping from name to Property, in the definition's order.")
      .def(
          "to_json",
          [](PyAsset& self) {
            // Declared before the inner block so that the document outlives it. Only the export
            // runs without the GIL; building the tuple needs the GIL again.
            Document document;
            {
              py::gil_scoped_release unlocked;
              document = ExportMaterial(*self.handle);
            }
            return DocumentTuple(std::move(document));
          },
          "The material document of this asset and everything connected to it, and the files it names, as "
          "(json, [FileReference]). Raises LibraryNotOpenError when its library is not open.")
      .def(
          "to_render_style",
          [](PyAsset& self, const py::object& style) {
            Norva::RenderStyle start;
            // Assigns a copy, so the caller's style is not changed by the conversion. The copy is
            // made before the GIL is released, so a change to the style by another thread
            // afterwards does not reach this call.
            if (!style.is_none()) start = ObjectArgument<Norva::RenderStyle>(style, "to_render_style()", "style", "RenderStyle");
            CommonTextures common;
            {
              py::gil_scoped_release unlocked;
              common = AssetToRenderStyle(*self.handle, start);
            }
            py::list textures;
            // Each texture is moved into a Python object of its own, in the order the conversion
            // gave them. The style is handed over in the same way, so common is spent after this.
            for (Norva::MaterialTexture& texture : common.textures) textures.append(py::cast(std::move(texture)));
            return py::make_tuple(py::cast(std::move(common.style)), textures);
          },
          py::arg("style") = py::none(),
          "The textures of its diffuse, bump-map and cutout channels as (RenderStyle, [MaterialTexture]): a copy "
          "of style (or a new one) with the texture ids set. Raises UnsupportedError without a material appearance.")
      .def(
          "to_gltf",
          [](const PyAssetHolder& self, const py::object& binary, const py::object& embed, const py::object& stem) {
            // Taking the holder lets the cast find the existing Python object instead of making a
            // copy. The tuple of one then goes through the same checks as a list of materials.
            return GltfOf(py::make_tuple(py::cast(self)), "to_gltf()", binary, embed, stem);
          },
          py::kw_only(), py::arg("binary") = false, py::arg("embed_images") = false, py::arg("image_stem") = "texture",
          "This material alone as a glTF asset; see norva_velmar.to_gltf().")
      .def("__repr__", [](PyAsset& self) {
        return "<Asset " + std::string(py::repr(Str(self.handle->id()))) + " (" + self.Summary().schema + ")>";
      });

  py::class_<LibraryState, std::shared_ptr<LibraryState>>(
      module, "Library",
      "An asset library opened from its folder (or its library.json) until close(), or the end of a with block.")
      .def(py::init([](const py::object& path) {
             // The path is turned into a C++ string while the GIL is still held. The lock is given
             // up only after that, and the rest of the constructor works on C++ values alone.
             const std::string folder = PathArgument(path, "Library()", "path");
             // Held to the end of the constructor. When opening throws, unwinding takes the GIL
             // back before the exception is translated into a Python one.
             py::gil_scoped_release unlocked;
             return std::make_shared<LibraryState>(folder);
           }),
           py::arg("path"), "Opens the library; raises LibraryError, saying where and why, when it is refused.")
      .def_property_readonly(
          "identifier", [](LibraryState& self) { return Str(self.Identifier()); }, "The library's identifier.")
      .def_property_readonly(
          "closed", [](LibraryState& self) { return !self.IsOpen(); }, "True once closed.")
      .def(
          "asset_ids", [](LibraryState& self) { return StrList(self.AssetIds()); },
          "The id of every asset, in the library's order.")
      .def("close", &LibraryState::Close, "Closes the library; its assets stay usable, but cannot be exported.")
      .def("__len__", [](LibraryState& self) { return self.AssetIds().size(); })
      .def("__contains__", [](LibraryState& self, const py::object& id) {
        // As with Python's own containers, a key of another type is simply not contained: 5 in
        // library is False, not a TypeError.
        if (!py::isinstance<py::str>(id)) return false;
        const std::vector<std::string> ids = self.AssetIds();
        Py_ssize_t size = 0;
        // The pointer belongs to the str object and is valid while id lives. The size is taken
        // along so that an id with a zero byte is compared whole.
        const char* text = PyUnicode_AsUTF8AndSize(id.ptr(), &size);
        if (text == nullptr) {  // a str that no UTF-8 can hold names no asset
          // The failed encoding has set a Python error. Returning normally with it still set would
          // make the interpreter raise SystemError, so it has to be cleared.
          PyErr_Clear();
          return false;
        }
        return std::find(ids.begin(), ids.end(), std::string(text, static_cast<size_t>(size))) != ids.end();
      })
      .def("__getitem__",
           [](LibraryState& self, const py::object& id) {
             // Stricter than the in test: a key that is not a str gives a TypeError, and a str
             // with a lone surrogate a UnicodeEncodeError. An integer index is therefore refused
             // too, although the library has a length.
             AssetHandle asset = self.Instantiate(TextArgument(id, "Library[]", "id"));
             if (!asset) {
               // The caller's own key object becomes the exception's argument, as a dict does it:
               // library["nope"] raises KeyError('nope'). A null handle passed on to Wrap would
               // give None instead.
               PyErr_SetObject(PyExc_KeyError, id.ptr());
               throw py::error_already_set();
             }
             return Wrap(std::move(asset));
           })
      .def("__iter__",
           [](const std::shared_ptr<LibraryState>& self) {
             // New instances, one per id, made as the iteration reaches them.
             py::list ids = StrList(self->AssetIds());
             // The function keeps a shared hold on the library's state, so an iterator stays
             // usable after the Python variable of the library is gone. The hold does not keep the
             // library open. An id for which no instance comes back yields None.
             py::object make = py::cpp_function([self](const std::string& id) { return Wrap(self->Instantiate(id)); });
             // Python's map is lazy, so breaking off a loop early saves making the remaining
             // instances. The ids were listed beforehand, and the iteration follows that list.
             return py::module_::import("builtins").attr("map")(make, ids);
           })
      .def("__enter__", [](const std::shared_ptr<LibraryState>& self) { return self; })
      .def("__exit__", [](LibraryState& self, const py::args&) {
        self.Close();
        // False tells Python not to swallow an exception raised inside the with block. The library
        // is closed either way.
        return false;
      });

  py::class_<PyBlob, std::shared_ptr<PyBlob>>(
      module, "Blob",
      "Serialized assets read by read_blob(), held until close() or the end of a with block. Assets "
      "extracted from it keep what they are read from alive until they end themselves.")
      .def("asset_ids", [](PyBlob& self) { return StrList(self.State().AssetIds()); },
           "The id of every asset of the blob, in the order stored.")
      .def(
          "extract",
          [](PyBlob& self, const py::object& ids, const py::object& folder) {
            // All arguments are converted before the blob is touched, so a wrong type or an empty
            // folder fails with nothing written.
            const std::vector<std::string> wanted = IdsArgument(ids, "extract()", "ids");
            const std::string into = PathArgument(folder, "extract()", "folder");
            // PathArgument lets an empty text through, so it is refused here, where a folder to
            // write into is required.
            if (into.empty()) throw py::value_error("extract(): 'folder' must not be empty");
            // Its own hold: another thread may close the blob meanwhile.
            const std::shared_ptr<BlobState> state = self.Hold();
            // Both are filled without the GIL and read with it, so they stand outside the inner
            // block. They hold C++ values only until the loops below convert them.
            std::vector<AssetHandle> found;
            std::vector<std::string> faults;
            {
              py::gil_scoped_release unlocked;
              found = state->Extract(wanted, into, faults);
            }
            // Something left out is no failure of the call, but must not
            // pass unseen.
            for (const std::string& fault : faults) {
              // A filter that turns warnings into errors makes this call return non-zero with the
              // exception set. It is passed on, so extract() then raises at the first fault and
              // returns no list. Going through Str first replaces invalid bytes, because the C
              // function expects UTF-8.
              if (PyErr_WarnEx(gExtractionWarning.ptr(), Str(fault).cast<std::string>().c_str(), 1) != 0) {
                throw py::error_already_set();
              }
            }
            py::list out;
            for (AssetHandle& asset : found) out.append(Wrap(std::move(asset)));
            return out;
          },
          py::arg("ids"), py::arg("folder"),
          "The assets of ids, in that order, with the files they pack written into folder and their URIs "
          "pointing there. Ids the blob does not hold (or cannot resolve) are left out, and files that cannot be "
          "written keep their URIs; each such fault gives an ExtractionWarning with the library's reason.")
      .def_property_readonly(
          "extracted_files",
          [](PyBlob& self) {
            py::list out;
            for (const std::string& path : self.State().ExtractedFiles()) out.append(Str(path));
            return out;
          },
          "The paths of the files extracted so far.")
      .def_property_readonly(
          "closed", [](const PyBlob& self) { return self.state == nullptr; }, "True once closed.")
      .def(
          "close", [](PyBlob& self) { self.state.reset(); },
          "Ends this object's hold on the data; the assets extracted from it keep working.")
      .def("__enter__", [](const std::shared_ptr<PyBlob>& self) { return self; })
      .def("__exit__", [](PyBlob& self, const py::args&) {
        // Does the same as close(): only this object's hold is dropped. An extract() that is
        // running in another thread goes on with its own.
        self.state.reset();
        return false;
      });

  module.def(
      "read_blob",
      [](const py::object& source, const py::object& library) {
        // Leaving library out and passing None both give an empty path to the reader. It is
        // converted before the source so that a wrong argument fails before the data is copied.
        const std::string libraryPath = library.is_none() ? std::string() : PathArgument(library, "read_blob()", "library");
        // Bytes-like objects are tested first and are taken as the data itself, never as a path
        // given in bytes. A str offers no buffer and goes on to the path branch.
        if (PyObject_CheckBuffer(source.ptr()) != 0) {
          // PyBytes_FromObject gives a contiguous bytes object, and the next lines copy it into a
          // std::string. The reader thus owns its input, and a bytearray may change while the blob
          // is read without the GIL.
          PyObject* copied = PyBytes_FromObject(source.ptr());  // any bytes-like object, contiguous or not
          if (copied == nullptr) throw py::error_already_set();
          std::string bytes = py::reinterpret_steal<py::bytes>(copied);
          py::gil_scoped_release unlocked;
          // A PyBlob holds nothing but a C++ pointer, so it can be made while the GIL is released.
          // The Python object around it is made by pybind11 after the return, when the GIL is held
          // again.
          return std::make_shared<PyBlob>(BlobState::FromBytes(std::move(bytes), libraryPath));
        }
        // PathArgument would refuse such a source as well, but its message speaks of paths only;
        // this one also names bytes as a choice.
        if (!py::isinstance<py::str>(source) && !py::hasattr(source, "__fspath__")) {
          WrongType("read_blob()", "source", "bytes or a path", source);
        }
        const std::string path = PathArgument(source, "read_blob()", "source");
        py::gil_scoped_release unlocked;
        return std::make_shared<PyBlob>(BlobState::FromFile(path, libraryPath));
      },
      py::arg("source"), py::kw_only(), py::arg("library") = py::none(),
      "Reads serialized assets from bytes (any bytes-like object) or from the file at a path. library: a "
      "library folder to take referenced files from as well. Raises FormatError when the data is refused.");

  module.def(
      "write_blob",
      [](const py::object& assets, const py::object& path, const py::object& packFiles) -> py::object {
        // The handles are copied out of the iterable before anything is written, so a wrong item
        // fails the call without leaving a file.
        const std::vector<AssetHandle> handles = AssetsArgument(assets, "write_blob()", "assets");
        if (!py::isinstance<py::bool_>(packFiles)) WrongType("write_blob()", "pack_files", "bool", packFiles);
        const bool pack = packFiles.cast<bool>();
        // Without a path the blob is built in memory and returned. The text is filled without the
        // GIL and copied into a bytes object with it.
        if (path.is_none()) {
          std::string bytes;
          {
            py::gil_scoped_release unlocked;
            bytes = WriteBlob(handles, pack);
          }
          return py::bytes(bytes);
        }
        const std::string file = PathArgument(path, "write_blob()", "path");
        py::gil_scoped_release unlocked;
        WriteBlobFile(handles, pack, file);
        return py::none();
      },
      py::arg("assets"), py::arg("path") = py::none(), py::kw_only(), py::arg("pack_files") = true,
      "Writes the assets, with everything connected to them, as a blob: returned as bytes, or written to path "
      "(replacing a file whole, or not at all). pack_files: pack the bytes of the files they name.");

  module.def(
      "new_asset",
      [](const py::object& assetId) {
        // The id is copied into a C++ string first, since the system library may have to be opened
        // on this call and that runs without the GIL.
        const std::string id = TextArgument(assetId, "new_asset()", "asset_id");
        AssetHandle asset;
        {
          py::gil_scoped_release unlocked;
          asset = NewSystemAsset(id);
        }
        return Wrap(std::move(asset));
      },
      py::arg("asset_id"), "A new instance of the system library's asset ('Generic', 'UnifiedBitmap').");

  // Kept in a variable because the member helpers below take the class object by reference and add
  // one attribute per call.
  py::class_<Norva::RenderStyle> style(module, "RenderStyle",
                                       "The library's render-style record. Every value is None until set.");
  style.def(py::init<>())
      .def(py::init<const Norva::RenderStyle&>(), py::arg("other"))
      .def_property(
          "id", [](const Norva::RenderStyle& self) { return Str(std::string(self.Id().Value(), self.Id().Length())); },
          [](Norva::RenderStyle& self, const py::object& value) {
            // None is not accepted here: TextArgument refuses it as a wrong type. An id is cleared
            // by assigning ''.
            self.SetId(Norva::UTF8String(TextArgument(value, "RenderStyle", "id")));
          },
          "The style's identifier; '' until set.")
      .def_property(
          "label", [](const Norva::RenderStyle& self) { return Str(Narrow(self.Label())); },
          [](Norva::RenderStyle& self, const py::object& value) {
            // Labels are UTF-16 in the record, unlike the UTF-8 id, so they pass through Wide on
            // the way in and Narrow on the way out.
            self.SetLabel(Wide(TextArgument(value, "RenderStyle", "label")));
          },
          "The style's label; '' until set.")
      .def("__copy__", [](const Norva::RenderStyle& self) { return Norva::RenderStyle(self); })
      .def("__deepcopy__", [](const Norva::RenderStyle& self, const py::dict&) { return Norva::RenderStyle(self); });
  using RS = Norva::RenderStyle;
  // Each row ties one attribute name to a getter and setter pair. The compiler checks the value
  // type but not that the pair belongs together, so a row that mixes two channels of the same type
  // would still build.
  ColorMember(style, "diffuse_color", &RS::DiffuseColor, &RS::SetDiffuseColor);
  TextureMember(style, "diffuse_texture", &RS::DiffuseTexture, &RS::SetDiffuseTexture);
  NumberMember(style, "diffuse_factor", &RS::DiffuseFactor, &RS::SetDiffuseFactor);
  ColorMember(style, "ambient_color", &RS::AmbientColor, &RS::SetAmbientColor);
  TextureMember(style, "ambient_texture", &RS::AmbientTexture, &RS::SetAmbientTexture);
  NumberMember(style, "ambient_factor", &RS::AmbientFactor, &RS::SetAmbientFactor);
  ColorMember(style, "emission_color", &RS::EmissionColor, &RS::SetEmissionColor);
  TextureMember(style, "emission_texture", &RS::EmissionTexture, &RS::SetEmissionTexture);
  NumberMember(style, "emission_factor", &RS::EmissionFactor, &RS::SetEmissionFactor);
  ColorMember(style, "specular_color", &RS::SpecularColor, &RS::SetSpecularColor);
  TextureMember(style, "specular_texture", &RS::SpecularTexture, &RS::SetSpecularTexture);
  NumberMember(style, "specular_factor", &RS::SpecularFactor, &RS::SetSpecularFactor);
  NumberMember(style, "shininess", &RS::Shininess, &RS::SetShininess);
  NumberMember(style, "reflection", &RS::Reflection, &RS::SetReflection);
  // The record overloads Transparency and SetTransparency for a number and for a colour. The casts
  // choose the overload; without them the helper's argument would be ambiguous. Python has no such
  // overloads for attributes, hence the two names transparency and transparency_color.
  NumberMember(style, "transparency", static_cast<StyleGetter<double>>(&RS::Transparency),
               static_cast<StyleSetter<double>>(&RS::SetTransparency));
  ColorMember(style, "transparency_color", static_cast<StyleGetter<Norva::Color>>(&RS::Transparency),
              static_cast<StyleSetter<Norva::Color>>(&RS::SetTransparency));
  TextureMember(style, "bump_map", &RS::BumpMap, &RS::SetBumpMap);
  TextureMember(style, "cutout_texture", &RS::CutoutTexture, &RS::SetCutoutTexture);

  using MT = Norva::MaterialTexture;
  py::class_<MT>(module, "MaterialTexture", "The library's image-texture record.")
      .def(py::init([](const py::object& id, const py::object& label, const py::object& file) {
             MT texture(Norva::UTF8String(TextArgument(id, "MaterialTexture()", "id")),
                        Wide(TextArgument(label, "MaterialTexture()", "label")));
             // The file is set only when one was given, so a texture made without it reads None
             // from file. The path is stored as text, with no test here that such a file exists.
             if (!file.is_none()) texture.SetTextureFileReference(Wide(PathArgument(file, "MaterialTexture()", "file")));
             return texture;
           }),
           py::arg("id"), py::arg("label") = "", py::arg("file") = py::none())
      .def_property(
          "id", [](const MT& self) { return Str(std::string(self.Id().Value(), self.Id().Length())); },
          [](MT& self, const py::object& value) { self.SetId(Norva::UTF8String(TextArgument(value, "MaterialTexture", "id"))); },
          "The texture's id.")
      .def_property(
          "label", [](const MT& self) { return Str(Narrow(self.Label())); },
          [](MT& self, const py::object& value) { self.SetLabel(Wide(TextArgument(value, "MaterialTexture", "label"))); },
          "The texture's label.")
      .def_property(
          "file",
          [](const MT& self) -> py::object {
            // The path is converted back from UTF-16, and only when the record answers that it has
            // one.
            Norva::UTF16String path;
            return self.TextureFileReference(path) == Norva::kValueSpecified ? py::object(Str(Narrow(path))) : py::none();
          },
          [](MT& self, const py::object& value) {
            // Here None is allowed and clears the path by storing an empty one, in contrast to the
            // RenderStyle attributes, which cannot be unset.
            self.SetTextureFileReference(
                value.is_none() ? Norva::UTF16String() : Wide(PathArgument(value, "MaterialTexture", "file")));
          },
          "The image file's path; None when empty.")
      .def_property(
          "scale",
          [](const MT& self) -> py::object {
            double u = 0, v = 0;
            return self.TextureScale(u, v) == Norva::kValueSpecified ? py::object(py::make_tuple(u, v)) : py::none();
          },
          [](MT& self, const py::object& value) {
            // The pair is converted whole before the setter runs, so a wrong second number leaves
            // the old scale in place. Integers are accepted and read back as floats: (2, 3) gives
            // (2.0, 3.0).
            const std::pair<double, double> pair = PairArgument(value, "MaterialTexture", "scale");
            self.SetTextureScale(pair.first, pair.second);
          },
          "(u, v); None until set.")
      .def_property(
          "offset",
          [](const MT& self) -> py::object {
            // The zeros only initialise the out arguments. An offset of (0, 0) that was set reads
            // as (0.0, 0.0), whereas one never set reads as None.
            double u = 0, v = 0;
            return self.TextureOffset(u, v) == Norva::kValueSpecified ? py::object(py::make_tuple(u, v)) : py::none();
          },
          [](MT& self, const py::object& value) {
            const std::pair<double, double> pair = PairArgument(value, "MaterialTexture", "offset");
            self.SetTextureOffSet(pair.first, pair.second);
          },
          "(u, v); None until set.")
      .def_property(
          "size_for_scale",
          [](const MT& self) -> py::object {
            double x = 0, y = 0;
            return self.TextureSizeForScale(x, y) == Norva::kValueSpecified ? py::object(py::make_tuple(x, y))
                                                                             : py::none();
          },
          [](MT& self, const py::object& value) {
            // The order is x before y and must match the getter. None is refused, so a size once
            // set can be replaced but not removed.
            const std::pair<double, double> pair = PairArgument(value, "MaterialTexture", "size_for_scale");
            self.SetTextureSizeForScale(pair.first, pair.second);
          },
          "The real-world size (x, y) of one tile (centimetres from an asset); None until set.")
      .def_property(
          "rotation",
          [](const MT& self) -> py::object {
            double radians = 0;
            return self.RotateAngle(radians) == Norva::kValueSpecified ? py::object(py::float_(radians)) : py::none();
          },
          [](MT& self, const py::object& value) {
            // The angle is passed on unchanged: a quarter turn has to be given as about 1.5708,
            // and 90 would be taken as 90 radians.
            self.SetRotateAngle(NumberArgument(value, "MaterialTexture", "rotation"));
          },
          "The rotation in radians; None until set.")
      .def("__repr__", [](const MT& self) {
        return "<MaterialTexture " + std::string(py::repr(Str(std::string(self.Id().Value(), self.Id().Length())))) + ">";
      });

  // The result objects have no constructor and read-only attributes, but images, dropped and kept
  // are ordinary lists whose contents Python code can still change.
  py::class_<PyGltf>(module, "Gltf", "A glTF asset that to_gltf() wrote.")
      .def_readonly("document", &PyGltf::document, "The .gltf text (str), or the .glb bytes (bytes).")
      .def_readonly("images", &PyGltf::images,
                    "The image files to write beside the document, as (name, bytes); none when embedded.")
      .def_readonly("dropped", &PyGltf::dropped,
                    "Textures that could not be carried, as (asset id, property, why).")
      .def_readonly("kept", &PyGltf::kept,
                    "Properties kept under a material's extras, as (asset id, property, note).");
  py::class_<PyGltfLibrary>(module, "GltfLibrary", "A library that from_gltf() read from a glTF.")
      .def_readonly("library", &PyGltfLibrary::library, "The text of its library.json.")
      .def_readonly("images", &PyGltfLibrary::images,
                    "The images it names, as (path relative to the library folder, bytes).")
      .def_readonly("dropped", &PyGltfLibrary::dropped,
                    "What was read but could not be carried, as (asset id, property, why).");

  module.def(
      "to_gltf",
      [](const py::object& materials, const py::object& binary, const py::object& embed, const py::object& stem) {
        // Hands everything to the helper that the method on Asset uses too, so checks, defaults
        // and messages cannot drift apart between the two.
        return GltfOf(materials, "to_gltf()", binary, embed, stem);
      },
      py::arg("materials"), py::kw_only(), py::arg("binary") = false, py::arg("embed_images") = false,
      py::arg("image_stem") = "texture",
      "The materials, in order, as one glTF 2.0 asset (each on a preview sphere): a .gltf text, or a .glb with "
      "binary=True; its images beside it as <image_stem>-<n>.png, or inside it with embed_images=True. What "
      "could not be carried is listed in dropped. Raises Error when nothing could be written.");
  module.def(
      "from_gltf",
      [](const py::object& document, const py::object& folder, const py::object& identifier) {
        std::string bytes;
        // A str is the document's text itself and not a path, unlike in read_blob. Code that has a
        // file must read it first and name its folder through the folder argument.
        if (py::isinstance<py::str>(document)) {
          bytes = TextArgument(document, "from_gltf()", "document");
        } else if (PyObject_CheckBuffer(document.ptr()) != 0) {
          // The bytes are copied before the GIL is released, so the import does not depend on a
          // buffer that Python code could change meanwhile.
          PyObject* copied = PyBytes_FromObject(document.ptr());
          if (copied == nullptr) throw py::error_already_set();
          bytes = py::reinterpret_steal<py::bytes>(copied);
        } else {
          WrongType("from_gltf()", "document", "str or bytes", document);
        }
        // None becomes an empty path, which stands for no folder to read from. A document that
        // names outside files therefore needs the folder argument.
        const std::string from = folder.is_none() ? std::string() : PathArgument(folder, "from_gltf()", "folder");
        const std::string name = TextArgument(identifier, "from_gltf()", "identifier");
        Norva::GltfImportResult result;
        {
          py::gil_scoped_release unlocked;
          result = ImportGltf(bytes, from, name);
        }
        // Built after the GIL is back, since its images and dropped members are Python lists.
        PyGltfLibrary out;
        out.library = result.library;
        out.images = Images(result.images);
        out.dropped = Notes(result.dropped);
        return out;
      },
      py::arg("document"), py::kw_only(), py::arg("folder") = py::none(), py::arg("identifier") = "imported",
      "The materials of a .gltf text or .glb bytes as a library named identifier: its library.json text and "
      "images. folder: where the document lies, the only place (with what is below it) that buffers and images "
      "it names are read from; None reads none. Raises Error when nothing can be read.");

  module.def(
      "render_style_to_asset",
      [](const py::object& style, const py::object& textures) {
        // A reference to the caller's record and not a copy. The argument keeps the object alive
        // for the whole call, but the style must not be changed by another thread until the call
        // returns, as the conversion reads it without the GIL.
        const auto& record = ObjectArgument<Norva::RenderStyle>(style, "render_style_to_asset()", "style", "RenderStyle");
        // The dict is converted once, up front. An empty map is valid and means that no asset is
        // offered for the style's texture ids.
        const std::map<std::string, AssetHandle> map = TexturesArgument(textures, "render_style_to_asset()");
        AssetHandle asset;
        {
          py::gil_scoped_release unlocked;
          asset = RenderStyleToAsset(record, map);
        }
        return Wrap(std::move(asset));
      },
      py::arg("style"), py::arg("textures") = py::none(),
      "A new Generic material from the style, its diffuse and bump-map properties connected to the assets that "
      "textures (a dict from texture id to Asset) gives for the style's texture ids.");
  module.def(
      "texture_to_asset",
      [](const py::object& texture, const py::object& folder) {
        // The record is borrowed from the Python argument in the same way as a style, and the
        // conversion reads it while the GIL is released.
        const auto& record = ObjectArgument<MT>(texture, "texture_to_asset()", "texture", "MaterialTexture");
        const std::string into = PathArgument(folder, "texture_to_asset()", "folder");
        AssetHandle asset;
        {
          py::gil_scoped_release unlocked;
          asset = TextureToAsset(record, into);
        }
        return Wrap(std::move(asset));
      },
      py::arg("texture"), py::arg("folder"),
      "A new UnifiedBitmap asset whose bitmap is a copy of the texture's image file in folder. Raises "
      "InvalidArgumentError when the texture names no file, FileError when the copy fails.");
  module.def(
      "render_style_to_json",
      [](const py::object& style, const py::object& textures) {
        const auto& record = ObjectArgument<Norva::RenderStyle>(style, "render_style_to_json()", "style", "RenderStyle");
        const std::map<std::string, AssetHandle> map = TexturesArgument(textures, "render_style_to_json()");
        // Receives the text and the file list without the GIL; DocumentTuple then gives the same
        // form of result as Asset.to_json, so Python code can treat the two alike.
        Document document;
        {
          py::gil_scoped_release unlocked;
          document = RenderStyleToJson(record, map);
        }
        return DocumentTuple(std::move(document));
      },
      py::arg("style"), py::arg("textures") = py::none(),
      "The material document of the style converted as render_style_to_asset() does, and its files, as "
      "(json, [FileReference]).");
}
