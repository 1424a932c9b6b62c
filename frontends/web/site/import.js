// The page's side of the import (import-worker.js runs it): which files the page can read, and
// the run of the worker on a picked model under the page's time limit.
'use strict';

const GlintorbImport = (() => {
  // The model formats the page reads besides PLG: those of glintorb-import (assimp), by
  // extension, with the names the page gives them in its messages.
  const FORMATS = [
    ['obj', 'OBJ'], ['stl', 'STL'], ['ply', 'PLY'], ['gltf', 'glTF'], ['glb', 'glTF'], ['3ds', '3DS'],
    ['off', 'OFF'], ['dae', 'Collada'], ['fbx', 'FBX'], ['blend', 'Blender'], ['x', 'DirectX'], ['3mf', '3MF'],
    ['amf', 'AMF'], ['ase', 'ASE'], ['lwo', 'LightWave'], ['lws', 'LightWave'], ['md2', 'MD2'], ['md3', 'MD3'],
    ['md5mesh', 'MD5'], ['ms3d', 'Milkshape'], ['nff', 'NFF'], ['ac', 'AC3D'], ['xgl', 'XGL'], ['zgl', 'XGL'],
    ['x3d', 'X3D'], ['b3d', 'B3D'], ['smd', 'SMD'], ['ogex', 'OpenGEX'], ['cob', 'COB'], ['irrmesh', 'Irrlicht'],
    ['q3o', 'Quick3D'], ['dxf', 'DXF'],
  ];
  const FORMAT_OF = new Map(FORMATS);

  const extension = (name) => {
    const dot = name.lastIndexOf('.');
    return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
  };
  // The program adds ".plg" to a name without any ".".
  const isPlg = (name) => !name.includes('.') || extension(name) === 'plg';

  return {
    isPlg,
    readable: (name) => isPlg(name) || FORMAT_OF.has(extension(name)),
    // For the file picker: every format, and the companion files of the formats that have them.
    accept: () => ['.plg', ...FORMATS.map(([ext]) => `.${ext}`), '.mtl', '.bin', '.png', '.jpg'].join(','),
    formats: () => [...new Set(FORMATS.slice(0, 9).map(([, name]) => name))].join(', ') + ' and more',
    // The name the converted model runs under: a PLG file keeps its name, another format's gets
    // ".plg" for its extension.
    convertedName: (name) => isPlg(name) ? name : name.slice(0, name.lastIndexOf('.')) + '.plg',

    // The import's answer {what, text, message} on `model` {name, data, companions}: what is
    // 'as it is', 'converted' or 'refused'; a worker that fails or runs past `seconds` is
    // stopped and answers 'stopped'.
    run(model, seconds) {
      const kind = isPlg(model.name) ? 'PLG' : FORMAT_OF.get(extension(model.name));
      return new Promise((resolve) => {
        const stopped = (why) => resolve({ what: 'stopped', message: `the ${kind} import of ${model.name} ${why}` });
        let worker;
        try {
          worker = new Worker('import-worker.js');
        } catch (error) {
          stopped(`could not start (${error})`);
          return;
        }
        const timer = setTimeout(() => {
          worker.terminate();
          stopped(`took longer than ${seconds} s and was stopped`);
        }, seconds * 1000);
        worker.onmessage = (event) => {
          clearTimeout(timer);
          worker.terminate();
          resolve(event.data);
        };
        worker.onerror = (event) => {
          event.preventDefault();
          clearTimeout(timer);
          worker.terminate();
          stopped(`stopped: ${event.message || 'the worker failed'}`);
        };
        worker.postMessage({
          plg: isPlg(model.name), format: kind, extension: extension(model.name),
          name: model.name, data: model.data, companions: model.companions || [],
        });
      });
    },
  };
})();
