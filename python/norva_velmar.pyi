"""Python bindings of the norva-velmar plug-in library: asset libraries, blobs,
material documents and the render-style conversions.

Reading, extraction, writing, conversion and export release the GIL; assets
may be read and exported from any number of threads at once.
"""

import os
from types import MappingProxyType
from typing import Iterable, Iterator, Optional, Tuple, Union

__version__: str

_Path = Union[str, "os.PathLike[str]"]
_Bytes = Union[bytes, bytearray, memoryview]
Color = Tuple[float, float, float, float]
Value = Union[float, bool, int, str, Color, None]

class Error(Exception):
    """A failure of the library. The message is the library's reason; code is
    its name of the reason's kind ('not_found', 'io', ...), or None when the
    library gave none."""

    code: Optional[str]

class LibraryError(Error):
    """A library file refused: file, line, column (both 0 when the cause has no
    place in the file) and reason tell where and why."""

    file: str
    line: int
    column: int
    reason: str

class InvalidArgumentError(Error, ValueError):
    """An argument that cannot be used as given."""

class NotFoundError(Error):
    """No such file, asset id or image file."""

class LibraryNotOpenError(Error):
    """A library that the call needs (the system library, a material's own
    library) is not open."""

class FileError(Error, OSError):
    """A file that could not be opened, read, written or replaced."""

class FormatError(Error):
    """Data that is not serialized assets that can be read: truncated, corrupt
    or of another kind."""

class LimitExceededError(Error):
    """More than the library's interface can carry (a blob of 4 GiB or more)."""

class UnsupportedError(Error):
    """An asset that cannot take part in the call (not a material, or without
    asset definition)."""

class ExtractionWarning(UserWarning):
    """Blob.extract() left an asset or a file out; the message is the
    library's reason."""

class FileReference:
    """One file that a material document names."""

    @property
    def uri(self) -> str:
        """The path exactly as the document writes it."""
    @property
    def full_path(self) -> str:
        """Where the file is: the uri itself when absolute, else where it was
        found; empty when nowhere."""
    @property
    def is_absolute(self) -> bool:
        """True when the uri is absolute."""

class Property:
    """One named property of an asset, read when asked for."""

    @property
    def name(self) -> str:
        """The property's name."""
    @property
    def type(self) -> str:
        """Its type as the library file names it: 'text', 'furthertext', 'uri',
        'boolean', 'integer', 'scalar', 'color', 'texture', 'choicelist',
        'uuid', 'reference'."""
    @property
    def unit(self) -> Optional[str]:
        """A scalar's unit ('cm', 'm', ...; '' for none); None for others."""
    @property
    def flags(self) -> int:
        """The property's flag bits (0x1: a file path)."""
    @property
    def values(self) -> Tuple[Value, ...]:
        """Every entry of its value: float, bool, int, str, an (r, g, b, a)
        tuple or a choice's entry name (None for a choice of no entry)."""
    @property
    def connections(self) -> Tuple[Optional["Asset"], ...]:
        """The assets connected to it, in order (None for an empty connection)."""
    @property
    def value(self) -> Union[Value, "Asset"]:
        """The first connected asset when it has connections, else the first
        entry of values, else None."""
    @property
    def choices(self) -> Tuple[str, ...]:
        """A choice list's entry names; empty for other types."""

class Asset:
    """An asset instance. It ends when the last Python reference to it goes."""

    @property
    def id(self) -> str:
        """The id it was asked for in its library or blob; a connected or new
        asset's own instance id."""
    @property
    def schema(self) -> str:
        """The schema name: 'GenericSchema', ..."""
    @property
    def type(self) -> str:
        """The asset type: 'materialappearance', 'texture', ..."""
    @property
    def name(self) -> str:
        """The UIName text; '' when there is none."""
    @property
    def definition(self) -> str:
        """The id of the library asset it was made from; '' when unknown."""
    @property
    def library(self) -> str:
        """The identifier of that asset's library; '' when unknown."""
    @property
    def keywords(self) -> list[str]:
        """The definition's keywords."""
    @property
    def categories(self) -> list[str]:
        """The definition's categories."""
    @property
    def properties(self) -> MappingProxyType[str, Property]:
        """A read-only mapping from name to Property, in the definition's order."""
    def to_json(self) -> Tuple[str, list[FileReference]]:
        """The material document of this asset and everything connected to it,
        and the files it names, as (json, [FileReference]). Raises
        LibraryNotOpenError when its library is not open."""
    def to_gltf(self, *, binary: bool = False, embed_images: bool = False, image_stem: str = "texture") -> "Gltf":
        """This material alone as a glTF asset; see norva_velmar.to_gltf()."""
    def to_render_style(self, style: Optional["RenderStyle"] = None) -> Tuple["RenderStyle", list["MaterialTexture"]]:
        """The textures of its diffuse, bump-map and cutout channels as
        (RenderStyle, [MaterialTexture]): a copy of style (or a new one) with
        the texture ids set. Raises UnsupportedError without a material
        appearance."""

class Library:
    """An asset library opened from its folder (or its library.json) until
    close(), or the end of a with block."""

    def __init__(self, path: _Path) -> None:
        """Opens the library; raises LibraryError, saying where and why, when it
        is refused."""
    @property
    def identifier(self) -> str:
        """The library's identifier."""
    @property
    def closed(self) -> bool:
        """True once closed."""
    def asset_ids(self) -> list[str]:
        """The id of every asset, in the library's order."""
    def close(self) -> None:
        """Closes the library; its assets stay usable, but cannot be exported."""
    def __len__(self) -> int: ...
    def __contains__(self, id: object) -> bool: ...
    def __getitem__(self, id: str) -> Asset:
        """A new instance of the asset; KeyError when the library has none."""
    def __iter__(self) -> Iterator[Asset]:
        """A new instance of every asset, in the library's order."""
    def __enter__(self) -> "Library": ...
    def __exit__(self, *exception: object) -> bool: ...

class Blob:
    """Serialized assets read by read_blob(), held until close() or the end of a
    with block. Assets extracted from it keep what they are read from alive
    until they end themselves."""

    def asset_ids(self) -> list[str]:
        """The id of every asset of the blob, in the order stored."""
    def extract(self, ids: Iterable[str], folder: _Path) -> list[Asset]:
        """The assets of ids, in that order, with the files they pack written
        into folder and their URIs pointing there. Ids the blob does not hold
        (or cannot resolve) are left out, and files that cannot be written keep
        their URIs; each such fault gives an ExtractionWarning with the
        library's reason."""
    @property
    def extracted_files(self) -> list[str]:
        """The paths of the files extracted so far."""
    @property
    def closed(self) -> bool:
        """True once closed."""
    def close(self) -> None:
        """Ends this object's hold on the data; the assets extracted from it
        keep working."""
    def __enter__(self) -> "Blob": ...
    def __exit__(self, *exception: object) -> bool: ...

def read_blob(source: Union[_Bytes, _Path], *, library: Optional[_Path] = None) -> Blob:
    """Reads serialized assets from bytes (any bytes-like object) or from the
    file at a path. library: a library folder to take referenced files from as
    well. Raises FormatError when the data is refused."""

def write_blob(assets: Iterable[Asset], path: Optional[_Path] = None, *, pack_files: bool = True) -> Optional[bytes]:
    """Writes the assets, with everything connected to them, as a blob:
    returned as bytes, or written to path (replacing a file whole, or not at
    all). pack_files: pack the bytes of the files they name."""

def new_asset(asset_id: str) -> Asset:
    """A new instance of the system library's asset ('Generic',
    'UnifiedBitmap')."""

class RenderStyle:
    """The library's render-style record. Every value is None until set; a set
    value cannot be unset again."""

    def __init__(self, other: Optional["RenderStyle"] = None) -> None: ...
    id: str
    label: str
    diffuse_color: Optional[Color]
    diffuse_texture: Optional[str]
    diffuse_factor: Optional[float]
    ambient_color: Optional[Color]
    ambient_texture: Optional[str]
    ambient_factor: Optional[float]
    emission_color: Optional[Color]
    emission_texture: Optional[str]
    emission_factor: Optional[float]
    specular_color: Optional[Color]
    specular_texture: Optional[str]
    specular_factor: Optional[float]
    shininess: Optional[float]
    reflection: Optional[float]
    transparency: Optional[float]
    transparency_color: Optional[Color]
    bump_map: Optional[str]
    cutout_texture: Optional[str]
    def __copy__(self) -> "RenderStyle": ...
    def __deepcopy__(self, memo: dict) -> "RenderStyle": ...

class MaterialTexture:
    """The library's image-texture record."""

    def __init__(self, id: str, label: str = "", file: Optional[_Path] = None) -> None: ...
    id: str
    label: str
    file: Optional[str]
    """The image file's path; None when empty."""
    scale: Optional[Tuple[float, float]]
    """(u, v); None until set."""
    offset: Optional[Tuple[float, float]]
    """(u, v); None until set."""
    size_for_scale: Optional[Tuple[float, float]]
    """The real-world size (x, y) of one tile (centimetres from an asset); None until set."""
    rotation: Optional[float]
    """The rotation in radians; None until set."""

class Gltf:
    """A glTF asset that to_gltf() wrote."""

    @property
    def document(self) -> Union[str, bytes]:
        """The .gltf text (str), or the .glb bytes (bytes)."""
    @property
    def images(self) -> list[Tuple[str, bytes]]:
        """The image files to write beside the document, as (name, bytes);
        none when embedded."""
    @property
    def dropped(self) -> list[Tuple[str, str, str]]:
        """Textures that could not be carried, as (asset id, property, why)."""
    @property
    def kept(self) -> list[Tuple[str, str, str]]:
        """Properties kept under a material's extras, as (asset id, property,
        note)."""

class GltfLibrary:
    """A library that from_gltf() read from a glTF."""

    @property
    def library(self) -> str:
        """The text of its library.json."""
    @property
    def images(self) -> list[Tuple[str, bytes]]:
        """The images it names, as (path relative to the library folder, bytes)."""
    @property
    def dropped(self) -> list[Tuple[str, str, str]]:
        """What was read but could not be carried, as (asset id, property, why)."""

def to_gltf(materials: Iterable[Asset], *, binary: bool = False, embed_images: bool = False,
            image_stem: str = "texture") -> Gltf:
    """The materials, in order, as one glTF 2.0 asset (each on a preview
    sphere): a .gltf text, or a .glb with binary=True; its images beside it as
    <image_stem>-<n>.png, or inside it with embed_images=True. What could not
    be carried is listed in dropped. Raises Error when nothing could be
    written."""

def from_gltf(document: Union[str, _Bytes], *, folder: Optional[_Path] = None,
              identifier: str = "imported") -> GltfLibrary:
    """The materials of a .gltf text or .glb bytes as a library named
    identifier: its library.json text and images. folder: where the document
    lies, the only place (with what is below it) that buffers and images it
    names are read from; None reads none. Raises Error when nothing can be
    read."""

def render_style_to_asset(style: RenderStyle, textures: Optional[dict[str, Asset]] = None) -> Asset:
    """A new Generic material from the style, its diffuse and bump-map
    properties connected to the assets that textures (a dict from texture id
    to Asset) gives for the style's texture ids."""

def texture_to_asset(texture: MaterialTexture, folder: _Path) -> Asset:
    """A new UnifiedBitmap asset whose bitmap is a copy of the texture's image
    file in folder. Raises InvalidArgumentError when the texture names no
    file, FileError when the copy fails."""

def render_style_to_json(style: RenderStyle, textures: Optional[dict[str, Asset]] = None) -> Tuple[str, list[FileReference]]:
    """The material document of the style converted as render_style_to_asset()
    does, and its files, as (json, [FileReference])."""
