#!/usr/bin/env python3
"""Writes the binary mesh fixtures of meshimport's golden cases (and the
glTF one, whose buffer is base64 text). Run from anywhere; the files land in
tests/cases/meshimport/<case>/. Deterministic: running it again gives the
same bytes, so the committed files can be checked against it.

    make_fixtures.py [CASES_DIR]
"""
import base64
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "cases", "meshimport")

# A unit square split into a triangle and a quadrilateral that overlaps it
# (the shapes do not matter, the numbers do), plus a point off the plane.
POINTS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0.5, 0.25, -2)]


def write(case, name, data):
    folder = os.path.join(CASES, case)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def ply_header(vertex_props, face_props, vertices, faces):
    lines = ["ply", "format binary_little_endian 1.0", "comment written by make_fixtures.py",
             "element vertex %d" % vertices]
    lines += ["property %s" % p for p in vertex_props]
    lines += ["element face %d" % faces, "property list uchar int vertex_indices"]
    lines += ["property %s" % p for p in face_props]
    lines.append("end_header")
    return ("\n".join(lines) + "\n").encode("ascii")


def ply_vertex_colours():
    # Each corner has its own colour; a face takes the mean of its corners.
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (255, 0, 0)]
    faces = [[0, 1, 2], [0, 2, 3], [1, 2, 0], [0, 1, 4, 3]]
    data = ply_header(["float x", "float y", "float z", "uchar red", "uchar green", "uchar blue"],
                      [], len(POINTS), len(faces))
    for p, c in zip(POINTS, colours):
        data += struct.pack("<3f3B", *p, *c)
    for f in faces:
        data += struct.pack("<B%di" % len(f), len(f), *f)
    write("ply_binary_vertex_colours", "mesh.ply", data)


def ply_face_colours():
    # Colours on the face element: Assimp 5.2 does not import them.
    faces = [([0, 1, 2], (255, 0, 0)), ([0, 2, 3], (0, 0, 255))]
    data = ply_header(["float x", "float y", "float z"], ["uchar red", "uchar green", "uchar blue"],
                      4, len(faces))
    for p in POINTS[:4]:
        data += struct.pack("<3f", *p)
    for f, c in faces:
        data += struct.pack("<B3i3B", 3, *f, *c)
    write("ply_binary_face_colours", "mesh.ply", data)


def stl_binary():
    # The facets of stl_ascii/mesh.stl: one with a normal, one with zeros.
    facets = [((0, 0, 1), [(0, 0, 0), (1, 0, 0), (1, 1, 0)]),
              ((0, 0, 0), [(0, 0, 0), (1, 1, 0), (0, 1, 0)])]
    data = b"binary STL written by make_fixtures.py".ljust(80, b" ")
    data += struct.pack("<I", len(facets))
    for normal, corners in facets:
        data += struct.pack("<3f", *normal)
        for c in corners:
            data += struct.pack("<3f", *c)
        data += struct.pack("<H", 0)
    write("stl_binary", "mesh.stl", data)


def gltf_document():
    """One triangle mesh with normals, placed by two nodes: one moved, one
    turned a quarter about z and scaled by 2, under a parent moved in z."""
    positions = [0, 0, 0, 1, 0, 0, 0, 1, 0]
    normals = [0, 0, 1, 0, 0, 1, 0.6, 0, 0.8]
    buffer = struct.pack("<9f", *positions) + struct.pack("<9f", *normals)
    buffer += struct.pack("<3H", 0, 1, 2) + b"\0\0"
    half = 0.5 ** 0.5
    document = {
        "asset": {"version": "2.0", "generator": "make_fixtures.py"},
        "buffers": [{"byteLength": len(buffer)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]},
                      {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
                      {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}],
        "materials": [{"name": "paint",
                       "pbrMetallicRoughness": {"baseColorFactor": [0.25, 0.5, 0.75, 1]}}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2,
                                    "material": 0}]}],
        "nodes": [{"children": [1, 2], "translation": [0, 0, 5]},
                  {"mesh": 0, "translation": [10, 0, 0]},
                  {"mesh": 0, "rotation": [0, 0, half, half], "scale": [2, 2, 2]}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }
    return document, buffer


def gltf_text():
    document, buffer = gltf_document()
    document["buffers"][0]["uri"] = ("data:application/octet-stream;base64," +
                                     base64.b64encode(buffer).decode("ascii"))
    write("gltf_nodes", "mesh.gltf", (json.dumps(document, indent=1) + "\n").encode("ascii"))


def glb():
    document, buffer = gltf_document()
    text = json.dumps(document, separators=(",", ":")).encode("ascii")
    text += b" " * (-len(text) % 4)
    chunks = struct.pack("<I4s", len(text), b"JSON") + text
    chunks += struct.pack("<I4s", len(buffer), b"BIN\0") + buffer
    write("glb_nodes", "mesh.glb", struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks)


ply_vertex_colours()
ply_face_colours()
stl_binary()
gltf_text()
glb()
