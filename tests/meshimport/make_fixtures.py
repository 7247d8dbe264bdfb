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
import zlib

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


# A 4x4 image in four quadrants: red and blue above, green and white below.
# Texel centres of one quadrant sit 0.125 and 0.375 from the edge, so
# samples between them see that quadrant alone.
QUADRANTS = [[(255, 0, 0)] * 2 + [(0, 0, 255)] * 2] * 2 + [[(0, 255, 0)] * 2 + [(255, 255, 255)] * 2] * 2


def png(rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(c for texel in row for c in texel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


# Six triangles side by side, each with its texture coordinates (v upwards)
# over one part of the image: the four quadrants (red, blue, green, white),
# then two beyond u = 1 that repeat, mirror or clamp to different colours.
UV_SPANS = [(0.125, 0.625), (0.625, 0.625), (0.125, 0.125), (0.625, 0.125), (1.125, 0.625),
            (1.625, 0.625)]


def textured_triangles():
    points, uvs = [], []
    for i, (u, v) in enumerate(UV_SPANS):
        points += [(2 * i, 0, 0), (2 * i + 1, 0, 0), (2 * i, 1, 0)]
        uvs += [(u, v), (u + 0.25, v), (u, v + 0.25)]
    return points, uvs


def obj_textured(case, texture, mtl_extra="", args=("model.obj",)):
    points, uvs = textured_triangles()
    lines = ["# Six textured triangles (make_fixtures.py).", "mtllib model.mtl", "usemtl painted"]
    lines += ["v %g %g %g" % p for p in points]
    lines += ["vt %g %g" % uv for uv in uvs]
    lines += ["f %d/%d %d/%d %d/%d" % (3 * i + 1, 3 * i + 1, 3 * i + 2, 3 * i + 2, 3 * i + 3, 3 * i + 3)
              for i in range(len(UV_SPANS))]
    write(case, "model.obj", ("\n".join(lines) + "\n").encode("ascii"))
    write(case, "model.mtl", ("newmtl painted\nKd 1 0.5 1\n%smap_Kd %s\n" % (mtl_extra, texture)).encode("ascii"))
    write(case, "args", ("\n".join(args) + "\n").encode("ascii"))


def textured_gltf_document(wrap_s, image):
    """The six triangles with a base colour image and factor (0.5, 1, 1)."""
    points, uvs = textured_triangles()
    buffer = b"".join(struct.pack("<3f", *p) for p in points)
    # glTF counts v downwards from the image's top.
    buffer += b"".join(struct.pack("<2f", u, 1 - v) for u, v in uvs)
    count = len(points)
    document = {
        "asset": {"version": "2.0", "generator": "make_fixtures.py"},
        "buffers": [{"byteLength": len(buffer)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 12 * count},
                        {"buffer": 0, "byteOffset": 12 * count, "byteLength": 8 * count}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3",
                       "min": [0, 0, 0], "max": [11, 1, 0]},
                      {"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC2"}],
        "images": [image],
        "samplers": [{"wrapS": wrap_s, "wrapT": 10497}],
        "textures": [{"source": 0, "sampler": 0}],
        "materials": [{"name": "painted",
                       "pbrMetallicRoughness": {"baseColorFactor": [0.5, 1, 1, 1],
                                                "baseColorTexture": {"index": 0}}}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1},
                                    "material": 0}]}],
        "nodes": [{"mesh": 0}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }
    return document, buffer


def gltf_texture_beside():
    # Clamped in u, the image a file beside the model.
    document, buffer = textured_gltf_document(33071, {"uri": "quadrants.png"})
    document["buffers"][0]["uri"] = ("data:application/octet-stream;base64," +
                                     base64.b64encode(buffer).decode("ascii"))
    write("gltf_texture_beside", "mesh.gltf", (json.dumps(document, indent=1) + "\n").encode("ascii"))
    write("gltf_texture_beside", "quadrants.png", png(QUADRANTS))


def glb_texture_embedded():
    # Mirrored in u, the image inside the binary chunk.
    image = png(QUADRANTS)
    document, buffer = textured_gltf_document(33648, {"bufferView": 2, "mimeType": "image/png"})
    document["bufferViews"].append({"buffer": 0, "byteOffset": len(buffer), "byteLength": len(image)})
    buffer += image + b"\0" * (-len(image) % 4)
    document["buffers"][0]["byteLength"] = len(buffer)
    text = json.dumps(document, separators=(",", ":")).encode("ascii")
    text += b" " * (-len(text) % 4)
    chunks = struct.pack("<I4s", len(text), b"JSON") + text
    chunks += struct.pack("<I4s", len(buffer), b"BIN\0") + buffer
    write("glb_texture_embedded", "mesh.glb", struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks)


def obj_textures():
    # Repeated in u (the default), Kd multiplying the image.
    obj_textured("obj_texture", "quadrants.png")
    write("obj_texture", "quadrants.png", png(QUADRANTS))
    # Six faces in four colours, two surfaces allowed.
    obj_textured("texture_max_surfaces", "quadrants.png", args=("--max-surfaces", "2", "model.obj"))
    write("texture_max_surfaces", "quadrants.png", png(QUADRANTS))
    obj_textured("texture_no_textures", "quadrants.png", args=("--no-textures", "model.obj"))
    write("texture_no_textures", "quadrants.png", png(QUADRANTS))
    # Not there, and not an image: the material's colour stands.
    obj_textured("texture_missing", "missing.png")
    obj_textured("texture_not_an_image", "notes.png")
    write("texture_not_an_image", "notes.png", b"not an image\n")


def gltf_mirrored_node():
    """One triangle placed as it is and mirrored in x: the mirrored copy's
    corners go the other way round, its normal follows the mirror."""
    buffer = struct.pack("<9f", 1, 0, 0, 2, 0, 0, 1, 1, 0) + struct.pack("<9f", 0, 0, 1, 0, 0, 1, 0, 0, 1)
    document = {
        "asset": {"version": "2.0", "generator": "make_fixtures.py"},
        "buffers": [{"byteLength": len(buffer), "uri": "data:application/octet-stream;base64," +
                     base64.b64encode(buffer).decode("ascii")}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 36, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [1, 0, 0], "max": [2, 1, 0]},
                      {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}}]}],
        "nodes": [{"children": [1, 2]}, {"mesh": 0}, {"mesh": 0, "scale": [-1, 1, 1]}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }
    write("gltf_mirrored_node", "mesh.gltf", (json.dumps(document, indent=1) + "\n").encode("ascii"))


ply_vertex_colours()
ply_face_colours()
stl_binary()
gltf_text()
glb()
gltf_texture_beside()
glb_texture_embedded()
obj_textures()
gltf_mirrored_node()
