"""The stubs beside the module describe what it holds, and everything is documented."""

import ast
import inspect
import pathlib

import pytest

import norva_velmar as nv

STUBS = pathlib.Path(nv.__file__).with_name("norva_velmar.pyi")


def stub_names():
    tree = ast.parse(STUBS.read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            members = set()
            if isinstance(node, ast.ClassDef):
                for item in node.body:
                    if isinstance(item, ast.FunctionDef):
                        members.add(item.name)
                    elif isinstance(item, ast.AnnAssign):
                        members.add(item.target.id)
            names[node.name] = members
    return names


def module_names():
    names = {}
    for name, value in vars(nv).items():
        if name.startswith("_"):
            continue
        if inspect.isclass(value):
            names[name] = {member for member in vars(value) if not member.startswith("_") and member != "code"}
        elif callable(value):
            names[name] = set()
    return names


def test_the_stubs_lie_beside_the_module():
    assert STUBS.is_file()


def test_the_stubs_name_what_the_module_holds():
    stubs = stub_names()
    for name, members in module_names().items():
        assert name in stubs, f"{name} is missing from the stubs"
        assert members <= stubs[name], f"{name}: {sorted(members - stubs[name])} missing from the stubs"
    assert set(stubs) <= set(module_names()) | {"Color", "Value"}


@pytest.mark.parametrize("name", sorted(module_names()))
def test_everything_has_a_docstring(name):
    value = getattr(nv, name)
    assert value.__doc__
    if not inspect.isclass(value):
        assert value.__doc__.partition("\n\n")[2].strip(), f"{name} has no docstring"
    if inspect.isclass(value) and not issubclass(value, BaseException):
        for member, attribute in vars(value).items():
            if member.startswith("_"):
                continue
            # pybind11 starts a method's text with its signature; the words
            # come after a blank line.
            doc = attribute.__doc__ if isinstance(attribute, property) else (attribute.__doc__ or "").partition("\n\n")[2]
            assert doc.strip(), f"{name}.{member} has no docstring"
