"""glTF: materials out as one glTF asset, and a glTF back in as a library."""

import base64
import json

import pytest

import norva_velmar as nv

MATERIALS = ["brick", "frosted-glass", "brushed-steel"]


def materials(library):
    return [library[id] for id in MATERIALS]


def test_a_gltf_with_its_images_beside_it(library):
    result = nv.to_gltf(materials(library), image_stem="swatch")
    document = json.loads(result.document)
    assert [material["name"] for material in document["materials"]] == MATERIALS
    assert [node["name"] for node in document["nodes"]] == MATERIALS
    assert [image["uri"] for image in document["images"]] == [name for name, _ in result.images]
    assert [name for name, _ in result.images] == ["swatch-0.png", "swatch-1.png"]
    assert all(data.startswith(b"\x89PNG") for _, data in result.images)
    assert result.dropped == []
    assert all(isinstance(note, tuple) and len(note) == 3 for note in result.kept)


@pytest.mark.parametrize("binary, embed", [(False, True), (True, False)], ids=["embedded", "glb"])
def test_images_inside_the_document(library, binary, embed):
    result = library["brick"].to_gltf(binary=binary, embed_images=embed)
    assert result.images == []
    if binary:
        assert isinstance(result.document, bytes) and result.document[:4] == b"glTF"
    else:
        uris = [image["uri"] for image in json.loads(result.document)["images"]]
        assert uris and all(uri.startswith("data:image/png;base64,") for uri in uris)
        base64.b64decode(uris[0].split(",", 1)[1], validate=True)


def test_export_then_import_gives_the_materials_back(library, folder):
    result = nv.to_gltf(materials(library), binary=True)
    imported = nv.from_gltf(result.document, identifier="python-gltf-back")
    assert imported.dropped == []
    (folder / "library.json").write_text(imported.library)
    for name, data in imported.images:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data)
    with nv.Library(folder) as back:
        assert back.identifier == "python-gltf-back"
        for id in MATERIALS:
            assert back[id].name == library[id].name
            assert back[id].schema == library[id].schema


def test_import_reads_images_beside_the_document_only_from_its_folder(library, folder):
    result = library["brick"].to_gltf()
    for name, data in result.images:
        (folder / name).write_bytes(data)
    assert len(nv.from_gltf(result.document, folder=folder).images) == len(result.images)
    # Without a folder nothing is read from disk: the textures are left out.
    assert nv.from_gltf(result.document).dropped


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda library: nv.to_gltf([]), "no material"),
        (lambda library: nv.from_gltf("not a glTF"), ""),
        (lambda library: nv.from_gltf(b"glTF\x02\x00\x00\x00"), ""),
    ],
    ids=["no materials", "text", "truncated glb"],
)
def test_nothing_to_write_or_read(library, call, message):
    with pytest.raises(nv.Error, match=message) as raised:
        call(library)
    assert str(raised.value)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda a: nv.to_gltf(a), "to_gltf(): 'materials' must be an iterable of Asset, not Asset"),
        (lambda a: nv.to_gltf([a], binary="yes"), "to_gltf(): 'binary' must be bool, not str"),
        (lambda a: a.to_gltf(image_stem=1), "to_gltf(): 'image_stem' must be str, not int"),
        (lambda a: nv.from_gltf(1), "from_gltf(): 'document' must be str or bytes, not int"),
        (lambda a: nv.from_gltf("{}", identifier=None), "from_gltf(): 'identifier' must be str, not NoneType"),
    ],
)
def test_argument_types(library, call, message):
    with pytest.raises(TypeError) as raised:
        call(library["brick"])
    assert str(raised.value) == message
