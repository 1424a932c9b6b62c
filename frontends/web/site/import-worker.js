// The page's PLG import in a worker of its own, so that a long conversion never holds the
// page (the page ends the worker when it takes too long). Takes one message {name, data} (the
// picked file's name and bytes) and answers {what, text, message}: what is 'as it is' (the
// program reads the file unchanged), 'converted' (text: the PLG file to run on) or 'refused'
// (message: why). glintorb-import.js is the import's core built for the page.
'use strict';

const answer = new Promise((resolve) => {
  self.Module = { onRuntimeInitialized: resolve, print() {}, printErr() {} };
});
importScripts('glintorb-import.js');

self.onmessage = async (event) => {
  await answer;
  const { name, data } = event.data;
  const bytes = new Uint8Array(data);
  const file = Module._malloc(Math.max(bytes.length, 1));
  const nameSize = Module.lengthBytesUTF8(name) + 1;
  const nameAt = Module._malloc(nameSize);
  HEAPU8.set(bytes, file);
  Module.stringToUTF8(name, nameAt, nameSize);
  const kind = Module._web_import(file, bytes.length, nameAt);
  Module._free(file);
  Module._free(nameAt);
  const at = Module._web_import_text(), size = Module._web_import_text_size();
  self.postMessage({
    what: ['as it is', 'converted', 'refused'][kind],
    text: HEAPU8.slice(at, at + size).buffer,
    message: Module.UTF8ToString(Module._web_import_message()),
  });
};
