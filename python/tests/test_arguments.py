"""Wrong argument types raise TypeError naming the parameter."""

import pytest

import norva_velmar as nv


CASES = [
    ("read_blob(): 'source' must be bytes or a path, not int", lambda a: nv.read_blob(5)),
    ("read_blob(): 'library' must be a str or os.PathLike path, not int", lambda a: nv.read_blob(b"", library=1)),
    ("write_blob(): 'assets' must be an iterable of Asset, not Asset", lambda a: nv.write_blob(a)),
    ("write_blob(): 'assets' must hold Asset objects only, not str", lambda a: nv.write_blob(["brick"])),
    ("write_blob(): 'path' must be a str or os.PathLike path, not float", lambda a: nv.write_blob([a], 1.5)),
    ("write_blob(): 'pack_files' must be bool, not int", lambda a: nv.write_blob([a], pack_files=1)),
    ("Library(): 'path' must be a str or os.PathLike path, not NoneType", lambda a: nv.Library(None)),
    ("new_asset(): 'asset_id' must be str, not bytes", lambda a: nv.new_asset(b"Generic")),
    ("render_style_to_asset(): 'style' must be RenderStyle, not Asset", lambda a: nv.render_style_to_asset(a)),
    ("render_style_to_asset(): 'textures' must be a dict of str to Asset, not list",
     lambda a: nv.render_style_to_asset(nv.RenderStyle(), [a])),
    ("render_style_to_json(): 'textures' must be a dict of str to Asset, not str",
     lambda a: nv.render_style_to_json(nv.RenderStyle(), {"wood": "wood.png"})),
    ("render_style_to_json(): 'textures' must be str, not int",
     lambda a: nv.render_style_to_json(nv.RenderStyle(), {1: a})),
    ("texture_to_asset(): 'texture' must be MaterialTexture, not str", lambda a: nv.texture_to_asset("wood", ".")),
    ("texture_to_asset(): 'folder' must be a str or os.PathLike path, not int",
     lambda a: nv.texture_to_asset(nv.MaterialTexture("wood"), 3)),
    ("to_render_style(): 'style' must be RenderStyle, not dict", lambda a: a.to_render_style({})),
    ("MaterialTexture(): 'id' must be str, not int", lambda a: nv.MaterialTexture(7)),
    ("MaterialTexture: 'rotation' must be a number, not bool", lambda a: setattr(nv.MaterialTexture("w"), "rotation", True)),
    ("RenderStyle: 'shininess' must be a number, not str", lambda a: setattr(nv.RenderStyle(), "shininess", "0.5")),
    ("RenderStyle: 'bump_map' must be str, not int", lambda a: setattr(nv.RenderStyle(), "bump_map", 3)),
]


@pytest.mark.parametrize("message, call", CASES, ids=[message.split(":")[0] + ":" + message.split("'")[1] for message, _ in CASES])
def test_type_errors_name_the_parameter(library, message, call):
    with pytest.raises(TypeError) as raised:
        call(library["brick"])
    assert str(raised.value) == message


def test_library_lookup_by_a_non_text(library):
    with pytest.raises(TypeError, match=r"^Library\[\]: 'id' must be str, not int$"):
        library[0]


@pytest.mark.parametrize("ids", ["brick", 5, [1]], ids=["str", "int", "list of int"])
def test_extract_wants_an_iterable_of_ids(sample_blob, folder, ids):
    blob = nv.read_blob(sample_blob)
    with pytest.raises(TypeError, match=r"^extract\(\): 'ids' must be"):
        blob.extract(ids, folder)


def test_extract_wants_a_folder(sample_blob):
    blob = nv.read_blob(sample_blob)
    with pytest.raises(TypeError, match=r"^extract\(\): 'folder' must be a str or os.PathLike path, not NoneType$"):
        blob.extract([], None)
    with pytest.raises(ValueError, match="must not be empty"):
        blob.extract([], "")


@pytest.mark.parametrize(
    "error, also",
    [
        ("LibraryError", None),
        ("InvalidArgumentError", ValueError),
        ("NotFoundError", None),
        ("LibraryNotOpenError", None),
        ("FileError", OSError),
        ("FormatError", None),
        ("LimitExceededError", None),
        ("UnsupportedError", None),
    ],
)
def test_errors_form_one_family(error, also):
    error = getattr(nv, error)
    assert issubclass(error, nv.Error) and error.__module__ == "norva_velmar" and error.__doc__
    assert also is None or issubclass(error, also)
    assert issubclass(nv.Error, Exception) and nv.Error.code is None


def test_texts_that_no_utf8_holds(library, folder):
    lone = "brick\udc80"
    assert lone not in library
    for call in (lambda: library[lone], lambda: nv.new_asset(lone)):
        with pytest.raises(UnicodeEncodeError):
            call()
    # The system gives a file name that is no UTF-8 as such a str; the
    # library's paths are UTF-8 text, so none of it may name another file.
    with pytest.raises(UnicodeEncodeError):
        nv.write_blob([library["brick"]], folder / "caf\udce9.blob")
    assert list(folder.iterdir()) == []
