// The page's import in a worker of its own, so that a long conversion never holds the page
// (the page ends the worker when it takes too long). Takes one message {plg, format, extension,
// name, data, companions} (the picked file: whether it is PLG, its format's name and its
// lower-case extension, its name and bytes, and the files picked with it) and answers
// {what, text, message}: what is 'as it is' (the program reads the file unchanged), 'converted'
// (text: the PLG file to run on) or 'refused' (message: why).
//
// glintorb-import.js is the import's core built for the page; a model in another format is
// read first by assimp built for the web (assimpjs.js, from npm), its scene (written as GLB)
// flattened as glintorb-import's reader flattens it; meshoptimizer's simplifier
// (meshopt_simplifier.js, from npm) serves the core's simplification.
'use strict';

const ANSWERS = ['as it is', 'converted', 'refused'];
const answer = new Promise((resolve) => {
  self.Module = { onRuntimeInitialized: resolve, print() {}, printErr() {} };
});
importScripts('glintorb-import.js');
try {
  importScripts('meshopt_simplifier.js');
} catch (error) {
  // Without it the core cannot bring a model down to the program's limits, and says so.
}

// Bytes into the core's memory; freed by the caller.
function copyIn(bytes) {
  const at = Module._malloc(Math.max(bytes.length, 1));
  HEAPU8.set(bytes, at);
  return at;
}
const copyInText = (text) => copyIn(new TextEncoder().encode(text + '\0'));

function result(kind) {
  const at = Module._web_import_text(), size = Module._web_import_text_size();
  return {
    what: ANSWERS[kind],
    text: HEAPU8.slice(at, at + size).buffer,
    message: Module.UTF8ToString(Module._web_import_message()),
  };
}

const refused = (message) => ({ what: 'refused', text: new ArrayBuffer(0), message });

// A scene as assimp's glTF exporter writes it (GLB: binary buffers, so the positions keep
// every bit of the file's), flattened as glintorb-import's reader flattens assimp's scene:
// each node's meshes with the node's accumulated transform (each instance appears), the
// triangles of a mirroring transform turned round, points and lines dropped. Answers
// {positions, triangles} or a message.
function flatten(glb, maxTriangles) {
  const view = new DataView(glb.buffer, glb.byteOffset, glb.byteLength);
  if (glb.byteLength < 20 || view.getUint32(0, true) !== 0x46546C67) return 'the reader wrote no scene';
  const jsonLength = view.getUint32(12, true);
  const gltf = JSON.parse(new TextDecoder().decode(glb.subarray(20, 20 + jsonLength)));
  const binAt = 20 + jsonLength + 8;
  const bin = binAt <= glb.byteLength ? glb.subarray(binAt, binAt + view.getUint32(20 + jsonLength, true)) : new Uint8Array(0);
  const binView = new DataView(bin.buffer, bin.byteOffset, bin.byteLength);

  // An accessor's numbers, `width` per element (floats, or unsigned integers of 1, 2 or 4 bytes).
  const SIZES = { 5126: 4, 5125: 4, 5123: 2, 5121: 1 };
  const read = (index, width) => {
    const accessor = gltf.accessors[index];
    const bufferView = gltf.bufferViews[accessor.bufferView];
    const size = SIZES[accessor.componentType];
    const stride = bufferView.byteStride || size * width;
    const start = (bufferView.byteOffset || 0) + (accessor.byteOffset || 0);
    const out = new Array(accessor.count * width);
    for (let e = 0; e < accessor.count; e++) {
      for (let k = 0; k < width; k++) {
        const at = start + e * stride + k * size;
        out[e * width + k] = size === 4 ? (accessor.componentType === 5126 ? binView.getFloat32(at, true) : binView.getUint32(at, true)) :
          size === 2 ? binView.getUint16(at, true) : binView.getUint8(at);
      }
    }
    return out;
  };
  // The transforms are worked out in single precision, in the order assimp's matrix and vector
  // products take, so the positions are the very numbers glintorb-import's reader has.
  const f = Math.fround;
  const multiply = (a, b) => {   // 4 x 4, row-major
    const out = new Array(16);
    for (let r = 0; r < 4; r++) {
      for (let c = 0; c < 4; c++) {
        let sum = f(a[4 * r] * b[c]);
        for (let k = 1; k < 4; k++) sum = f(sum + f(a[4 * r + k] * b[4 * k + c]));
        out[4 * r + c] = sum;
      }
    }
    return out;
  };
  // A node's own transform, row-major: its matrix (column-major in the file), or T * R * S.
  const transformOf = (node) => {
    if (node.matrix) return [0, 1, 2, 3].flatMap((r) => [0, 1, 2, 3].map((c) => node.matrix[4 * c + r]));
    const [tx, ty, tz] = node.translation || [0, 0, 0];
    const [x, y, z, w] = node.rotation || [0, 0, 0, 1];
    const [sx, sy, sz] = node.scale || [1, 1, 1];
    return [
      (1 - 2 * (y * y + z * z)) * sx, 2 * (x * y - z * w) * sy, 2 * (x * z + y * w) * sz, tx,
      2 * (x * y + z * w) * sx, (1 - 2 * (x * x + z * z)) * sy, 2 * (y * z - x * w) * sz, ty,
      2 * (x * z - y * w) * sx, 2 * (y * z + x * w) * sy, (1 - 2 * (x * x + y * y)) * sz, tz,
      0, 0, 0, 1];
  };
  const determinant3 = (m) => m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
    m[2] * (m[4] * m[9] - m[5] * m[8]);

  const scene = (gltf.scenes || [])[gltf.scene || 0];
  if (!scene) return 'the file has no scene';
  const positions = [], triangles = [];
  const IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
  const stack = (scene.nodes || []).map((index) => ({ index, transform: multiply(IDENTITY, transformOf(gltf.nodes[index])) })).reverse();
  let visited = 0;
  while (stack.length) {
    const { index, transform: m } = stack.pop();
    const node = gltf.nodes[index];
    if (++visited > 10000000) return 'the scene has too many nodes';
    const mirrored = determinant3(m) < 0;
    const mesh = node.mesh === undefined ? null : gltf.meshes[node.mesh];
    for (const primitive of mesh ? mesh.primitives : []) {
      if ((primitive.mode === undefined ? 4 : primitive.mode) !== 4 || primitive.attributes.POSITION === undefined) continue;
      const v = read(primitive.attributes.POSITION, 3);
      const count = v.length / 3;
      const corners = primitive.indices === undefined ? [...Array(count).keys()] : read(primitive.indices, 1);
      const base = positions.length / 3;
      let kept = 0;
      for (let i = 0; i + 2 < corners.length; i += 3) {
        const [a, b, c] = [corners[i], corners[i + 1], corners[i + 2]];
        if (a >= count || b >= count || c >= count) continue;
        if (triangles.length / 3 >= maxTriangles) return `the model has more than ${maxTriangles} triangles`;
        triangles.push(base + a, base + (mirrored ? c : b), base + (mirrored ? b : c));
        kept++;
      }
      if (kept === 0) continue;
      for (let i = 0; i < v.length; i += 3) {
        for (let r = 0; r < 12; r += 4) {
          positions.push(f(f(f(f(m[r] * v[i]) + f(m[r + 1] * v[i + 1])) + f(m[r + 2] * v[i + 2])) + m[r + 3]));
        }
      }
    }
    const children = node.children || [];
    for (let i = children.length; i-- > 0;) {
      stack.push({ index: children[i], transform: multiply(m, transformOf(gltf.nodes[children[i]])) });
    }
  }
  return { positions: new Float32Array(positions), triangles: new Uint32Array(triangles) };
}

// A model in another format: read by assimp, flattened, then the core's pipeline.
async function importModel({ format, extension, name, data, companions }) {
  if (typeof assimpjs === 'undefined') {
    try {
      importScripts('assimpjs.js');
    } catch (error) {
      return refused(`${name}: this copy of the page has no reader for ${format} files (assimpjs.js is missing)`);
    }
  }
  const assimp = await assimpjs();
  const files = new assimp.FileList();
  files.AddFile(name, new Uint8Array(data));
  for (const file of companions) files.AddFile(file.name, new Uint8Array(file.data));
  const read = assimp.ConvertFileList(files, 'glb2');
  if (!read.IsSuccess() || read.FileCount() === 0) {
    const parts = companions.length ? '' :
      '; a model kept in several files (a glTF file and its .bin) is read when they are picked together';
    return refused(`${name}: ${format}: the file cannot be read (${read.GetErrorCode()})${parts}`);
  }
  const mesh = flatten(read.GetFile(0).GetContent(), Module._web_import_max_triangles());
  if (typeof mesh === 'string') return refused(`${name}: ${format}: ${mesh}`);
  if (typeof MeshoptSimplifier !== 'undefined') await MeshoptSimplifier.ready;
  const positions = copyIn(new Uint8Array(mesh.positions.buffer));
  const triangles = copyIn(new Uint8Array(mesh.triangles.buffer));
  const texts = [name, format, extension].map(copyInText);
  const kind = Module._web_import_mesh(positions, mesh.positions.length / 3, triangles, mesh.triangles.length / 3, ...texts);
  for (const at of [positions, triangles, ...texts]) Module._free(at);
  return result(kind);
}

async function importPlg({ name, data }) {
  if (typeof MeshoptSimplifier !== 'undefined') await MeshoptSimplifier.ready;
  const file = copyIn(new Uint8Array(data));
  const nameAt = copyInText(name);
  const kind = Module._web_import(file, data.byteLength, nameAt);
  Module._free(file);
  Module._free(nameAt);
  return result(kind);
}

self.onmessage = async (event) => {
  await answer;
  if (typeof MeshoptSimplifier === 'undefined') Module._web_import_without_simplifier();
  const job = event.data;
  let reply;
  try {
    reply = job.plg ? await importPlg(job) : await importModel(job);
  } catch (error) {
    reply = refused(`${job.name}: the import failed (${error && error.message ? error.message : error})`);
  }
  self.postMessage(reply, [reply.text]);
};
