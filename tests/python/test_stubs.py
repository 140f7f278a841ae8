"""The shipped stubs (veltrano/__init__.pyi) against the module as built: the same public names, each
function with the same parameters and defaults, each class with the same members and bases."""
import ast
import inspect
import pathlib
import types

import veltrano

STUB = pathlib.Path(veltrano.__file__).with_name("__init__.pyi")
TREE = ast.parse(STUB.read_text(encoding="utf-8"))


def public(name):
    return not name.startswith("_")


def stub_definitions(body):
    """Top-level names of a stub body: functions, classes and annotated names."""
    found = {}
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            found[node.name] = node
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            found[node.target.id] = node
    return found


STUBBED = stub_definitions(TREE.body)


def test_the_stubs_and_the_module_have_the_same_public_names():
    runtime = {name for name in dir(veltrano)
               if public(name) and not isinstance(getattr(veltrano, name), types.ModuleType)}
    assert runtime == set(veltrano.__all__)
    assert {name for name in STUBBED if public(name)} == runtime
    assert "__version__" in STUBBED and isinstance(veltrano.__version__, str)


def stub_parameters(function):
    """(name, kind, default) of a stub's parameters, as inspect names the kinds."""
    args = function.args
    positional = args.posonlyargs + args.args
    defaults = [None] * (len(positional) - len(args.defaults)) + list(args.defaults)
    rows = [(a.arg, inspect.Parameter.POSITIONAL_OR_KEYWORD, d) for a, d in zip(positional, defaults)]
    if args.vararg:
        rows.append((args.vararg.arg, inspect.Parameter.VAR_POSITIONAL, None))
    rows += [(a.arg, inspect.Parameter.KEYWORD_ONLY, d) for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    if args.kwarg:
        rows.append((args.kwarg.arg, inspect.Parameter.VAR_KEYWORD, None))
    return [(name, kind, inspect.Parameter.empty if default is None else ast.literal_eval(default))
            for name, kind, default in rows]


def runtime_parameters(function):
    return [(p.name, p.kind, p.default) for p in inspect.signature(function).parameters.values()]


def test_every_function_has_the_stubs_signature():
    functions = [name for name in veltrano.__all__ if inspect.isfunction(getattr(veltrano, name))]
    assert functions, "no functions found"
    for name in functions:
        assert isinstance(STUBBED[name], ast.FunctionDef), name
        assert stub_parameters(STUBBED[name]) == runtime_parameters(getattr(veltrano, name)), name


def test_every_class_has_the_stubs_members_and_bases():
    classes = [name for name in veltrano.__all__ if inspect.isclass(getattr(veltrano, name))]
    assert set(classes) == {"Result", "CalculationError", "InvalidInput", "NotConverged"}
    for name in classes:
        cls, node = getattr(veltrano, name), STUBBED[name]
        assert isinstance(node, ast.ClassDef), name
        # The compiled class's base (pybind11_object) is an implementation detail.
        bases = [base.__name__ for base in cls.__bases__ if base.__name__ not in ("object", "pybind11_object")]
        assert [ast.unparse(base) for base in node.bases] == bases, name
        stubbed = {member for member in stub_definitions(node.body) if public(member)}
        inherited = set().union(*(dir(base) for base in cls.__bases__))
        own = {member for member in dir(cls) if public(member) and member not in inherited}
        if issubclass(cls, Exception):
            own |= stubbed - inherited  # attributes an exception carries once raised (NotConverged.result)
        assert stubbed == own, name
    # A method's parameters, as far as the compiled class tells them.
    for member, node in stub_definitions(STUBBED["Result"].body).items():
        if isinstance(node, ast.FunctionDef) and not node.decorator_list:
            assert [a.arg for a in node.args.args] == ["self"], member


def test_the_stubs_inputs_and_target_keywords_follow_the_modules_tables():
    inputs = next(node for node in TREE.body if isinstance(node, ast.ClassDef) and node.name == "_Inputs")
    assert list(stub_definitions(inputs.body)) == veltrano.INPUT_NAMES
    keywords = set(inspect.signature(veltrano.target).parameters)
    assert set(veltrano.RESULT_NAMES) <= keywords
