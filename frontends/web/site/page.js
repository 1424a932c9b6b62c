// glintorb's page: starts the program (glintorb.js) with what the address and the person
// chose, shows its console and its screen, and hands it the keyboard.
//
// The address (PARAMETERS below): ?model=NAME (a bundled model), &mode=K (the menu key, typed
// for the person), &args=dth+dphi+dmi+scale, &unpaced=1 (the program runs as fast as it can;
// the canvas shows its latest picture at each animation frame), &importseconds=S (the time a
// picked file's import may take; 30 by default), &picked=1 (the files the person picked or
// dropped, kept in the browser's storage, instead of the bundled ones), &map=NAME (a bundled
// look, whose map the program reads as its env.map, over a picked one), &dragdegrees=DEG and
// &zoomstep=PERCENT (the mouse's and touch's turn per pixel and zoom per notch). A value out of its
// range is refused with a message, and the program does not start. &threads=N (1 to 16) draws
// every frame with N threads; by default the program draws with up to one per core the browser
// reports (at most 16), and the runtime's pool of threads has room for them all.
//
// A picked model goes first to the import (import-worker.js): the program reads its own PLG,
// and any PLG file the import cannot read either, as it is; a file in an old PLG dialect or in
// another format runs as glintorb-import converts it, or is refused with the import's message.
//
// window.glintorb is the page's interface for tests and tools (see the README).
'use strict';

(() => {
  const MAX_FILE_BYTES = 16 * 1024 * 1024;   // larger picks are refused before they are read
  const MAX_ARGUMENTS = 4;                    // dth, dphi, dmi, scale
  const MAX_THREADS = 16;                     // the renderer's most workers
  // The runtime's threads besides the renderer's workers: the program's and the machine's.
  const RUNTIME_THREADS = 4;
  const STORE_NAME = 'glintorb';
  const RELOADED_FOR_WORKER = 'glintorb-reloaded-for-service-worker';
  const BUNDLED_MODELS = [...document.querySelectorAll('#model option')].map((option) => option.value);
  const NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
  const DECIMAL = /^(\d+\.?\d*|\.\d+)$/;
  // The bundled looks (looks.js); the default env.map is the chrome look, written by
  // glintorb-mkenv from the same picture.
  const LOOK_NAMES = (window.GLINTORB_LOOKS || []).map((look) => look.name);
  const DEFAULT_LOOK = 'chrome';
  // Pictures become maps only through glintorb-mkenv's quantiser, which the page has no build of.
  const PICTURE = /\.(png|jpe?g)$/i;

  // The address's parameters: each one's check answers null when its value is good, else what
  // a good value is. Parameters of other names are left alone.
  const PARAMETERS = {
    model: (value) => BUNDLED_MODELS.includes(value) ? null :
      `the name of a bundled model: ${BUNDLED_MODELS.join(', ')}`,
    mode: (value) => /^[1-5]$/.test(value) ? null : 'a mode from 1 to 5',
    args: (value) => {
      const words = value.split(/[\s+]+/).filter((word) => word !== '');
      return words.length <= MAX_ARGUMENTS && words.every((word) => NUMBER.test(word)) ? null :
        `up to ${MAX_ARGUMENTS} numbers (dth+dphi+dmi+scale)`;
    },
    unpaced: (value) => /^[01]$/.test(value) ? null : '0 or 1',
    threads: (value) => /^\d+$/.test(value) && Number(value) >= 1 && Number(value) <= MAX_THREADS ? null :
      `a number of threads from 1 to ${MAX_THREADS}`,
    importseconds: (value) => NUMBER.test(value) && Number(value) >= 1 && Number(value) <= 3600 ? null :
      'a number of seconds from 1 to 3600',
    picked: (value) => value === '1' ? null : '1',
    dragdegrees: (value) => DECIMAL.test(value) && Number(value) > 0 && Number(value) <= 90 ? null :
      'degrees per pixel, above 0 and at most 90',
    zoomstep: (value) => DECIMAL.test(value) && Number(value) > 0 && Number(value) <= 50 ? null :
      'a percentage above 0 and at most 50',
    map: (value) => LOOK_NAMES.includes(value) ? null : LOOK_NAMES.length ?
      `the name of a bundled look: ${LOOK_NAMES.join(', ')}` : 'a bundled look (this page was built with none)',
  };

  const params = new URLSearchParams(location.search);
  const badParameters = [...params.keys()].filter((name) => PARAMETERS[name] && PARAMETERS[name](params.get(name)));
  // The import's worker is stopped after this many seconds (&importseconds=S changes it).
  const IMPORT_SECONDS = badParameters.includes('importseconds') ? 30 : Number(params.get('importseconds') || 30);
  const chosenLook = badParameters.includes('map') ? null : params.get('map');

  const consoleView = document.getElementById('console');
  const messages = document.getElementById('messages');
  const canvas = document.getElementById('screen');
  const monitor = document.getElementById('monitor');
  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const forget = document.getElementById('forget');
  const context = canvas.getContext('2d');
  const fit = glintorbFit(monitor, canvas);
  let picture = null;        // the canvas's ImageData, reused while the size stays
  let running = false;
  let started = false;       // the program's runtime is there (its hooks can be called)

  const page = {
    console: '',
    exitStatus: null,
    get presentations() { return started ? Module._web_presentations() : 0; },
    // The most threads the program draws a frame with.
    get threads() { return started ? Module._web_threads() : 0; },
    // The picture on the canvas: palette indices and the 256 colours as 8-bit red, green,
    // blue; null in text mode.
    screen() {
      if (!started) return null;
      const width = Module._web_width(), height = Module._web_height();
      if (width === 0 || height === 0) return null;
      const pixels = Module._web_pixels(), palette = Module._web_palette();
      return {
        width, height,
        pixels: HEAPU8.slice(pixels, pixels + width * height),
        palette: HEAPU8.slice(palette, palette + 768),
      };
    },
  };
  window.glintorb = page;
  page.pictures = glintorbPictures({ canvas, screen: () => page.screen(), say });

  // The program's console, kept whole (the canvas shows it too).
  function show(text) {
    page.console += text + '\n';
    consoleView.textContent = page.console;
    consoleView.scrollTop = consoleView.scrollHeight;
  }

  // The page's own messages: in the console, and where the canvas does not show them, under
  // the controls; a failure in a failure's colour.
  function say(text, failure = false) {
    show(`glintorb page: ${text}`);
    const line = document.createElement('p');
    line.className = failure ? 'failure' : 'note';
    line.textContent = text;
    messages.appendChild(line);
    messages.hidden = false;
  }

  // What runs: 'working' (before the program starts), 'running', 'ended' (status 0) or
  // 'failed'.
  let statusText = '';        // the status line's words, without what is awaited
  function setStatus(text, kind) {
    statusText = text;
    status.textContent = text;
    status.className = kind;
  }

  // Where "Start again" goes: the same address, or one without the parameters that failed.
  let againSearch = null;

  function ended(code, why) {
    running = false;
    const bar = document.getElementById('touchbar');
    if (!bar.hidden) {
      bar.hidden = true;
      fit();
    }
    page.exitStatus = code;
    setStatus(why, code === 0 ? 'ended' : 'failed');
    again.hidden = false;
  }

  // ---- Files the person picks or drops: kept in IndexedDB, the page reloads on them ----------
  function openStore() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(STORE_NAME, 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function storedFiles() {
    const db = await openStore();
    return new Promise((resolve, reject) => {
      const request = db.transaction('files').objectStore('files').get('picked');
      request.onsuccess = () => resolve(request.result || {});
      request.onerror = () => reject(request.error);
    });
  }

  async function storeFiles(files) {
    const db = await openStore();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction('files', 'readwrite');
      transaction.objectStore('files').put(files, 'picked');
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  }

  async function clearStore() {
    const db = await openStore();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction('files', 'readwrite');
      transaction.objectStore('files').clear();
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  }

  function notModel(name) {
    say(`${name} is not a model file the page can read: it reads PLG files and the formats of ` +
        `glintorb-import (${GlintorbImport.formats()}); not loaded.`, true);
  }

  // Files picked or dropped together: an env.map (a name ending in .map) and a model, the
  // first file of a format the page reads (import.js), with the rest as its companion files
  // (an OBJ's .mtl, a glTF's .bin). Files of which none is a model are refused here, before
  // anything is kept. What was picked before on this address stays unless replaced.
  async function pick(list) {
    const picture = list.find((file) => PICTURE.test(file.name));
    if (picture) {
      notModel(picture.name);
      say(`As a map, a picture needs the quantiser of glintorb-mkenv, which the page has no build ` +
          `of: make the map on your computer with "glintorb-mkenv ${picture.name} env.map" and ` +
          `pick that env.map here.`, true);
      return;
    }
    let envmap = null;
    const others = [];
    for (const file of list) {
      if (/\.map$/i.test(file.name)) envmap = file; else others.push(file);
    }
    const model = others.find((file) => GlintorbImport.readable(file.name)) || null;
    if (others.length && !model) {
      notModel(others[0].name);
      return;
    }
    const companions = others.filter((file) => file !== model);
    const total = others.reduce((sum, file) => sum + file.size, 0);
    for (const [file, size] of [[model, total], [envmap, envmap ? envmap.size : 0]]) {
      if (file && size > MAX_FILE_BYTES) {
        say(`${file.name} is larger than ${MAX_FILE_BYTES >> 20} MB; not loaded`, true);
        return;
      }
    }
    if (!model && !envmap) return;
    try {
      const files = params.get('picked') === '1' ? await storedFiles() : {};
      if (model) {
        files.model = { name: model.name, data: await model.arrayBuffer(), companions: [] };
        for (const file of companions) files.model.companions.push({ name: file.name, data: await file.arrayBuffer() });
      }
      if (envmap) files.envmap = { name: envmap.name, data: await envmap.arrayBuffer() };
      await storeFiles(files);
    } catch (error) {
      say(`the browser would not keep the file (${error}); not loaded`, true);
      return;
    }
    params.set('picked', '1');
    params.delete('model');
    if (envmap) params.delete('map');   // the picked env.map is the look now
    location.search = params.toString();
  }

  document.getElementById('pick-model').accept = GlintorbImport.accept();
  document.getElementById('pick-model').addEventListener('change', (event) => {
    if (event.target.files.length) pick([...event.target.files]);
  });
  document.getElementById('pick-envmap').addEventListener('change', (event) => {
    if (event.target.files.length) pick([...event.target.files]);
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    pick([...event.dataTransfer.files]);
  });

  const modelChoice = document.getElementById('model');
  modelChoice.value = badParameters.includes('model') ? 'knot' : params.get('model') || 'knot';
  modelChoice.addEventListener('change', () => {
    if (!BUNDLED_MODELS.includes(modelChoice.value)) return;
    params.set('model', modelChoice.value);
    params.delete('picked');
    location.search = params.toString();
  });
  again.addEventListener('click', () => {
    if (againSearch === null) location.reload();
    else location.search = againSearch;
  });
  forget.addEventListener('click', async () => {
    try {
      await clearStore();
    } catch (error) {
      say(`the stored files could not be removed (${error})`, true);
      return;
    }
    params.delete('picked');
    location.search = params.toString();
  });

  // The controls name what runs: a picked model by its name in the model list, a picked
  // env.map beside its button.
  function showPicked(picked) {
    if (picked.model) {
      const option = document.createElement('option');
      option.value = '';
      option.textContent = `your file: ${picked.model.name}`;
      modelChoice.appendChild(option);
      modelChoice.value = '';
    }
    document.getElementById('envmap-name').textContent = chosenLook ? `map: the look ${chosenLook}` :
      picked.envmap ? `map: ${picked.envmap.name || 'your env.map'}` : 'map: the default env.map';
    forget.hidden = !picked.model && !picked.envmap;
    glintorbLookPicker({
      element: document.getElementById('looks'),
      looks: window.GLINTORB_LOOKS || [],
      chosen: chosenLook || (picked.envmap ? null : DEFAULT_LOOK),
      choose(name) {
        params.set('map', name);
        location.search = params.toString();
      },
    });
  }

  // Files kept from an earlier visit can be forgotten from any address.
  function forgetIfStored() {
    storedFiles().then((files) => {
      if (files.model || files.envmap) forget.hidden = false;
    }, () => {});
  }

  // ---- The screen ------------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (monitor.requestFullscreen) monitor.requestFullscreen();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // The program's picture, or the text screen, when it changed; once it has `ended`, the
  // last screen without the cursor.
  function draw(ended) {
    if (!Module._web_animation_frame(performance.now(), ended ? 1 : 0)) return;
    const width = Module._web_canvas_width(), height = Module._web_canvas_height();
    if (width === 0 || height === 0) {
      context.clearRect(0, 0, canvas.width, canvas.height);
      return;
    }
    if (canvas.width !== width || canvas.height !== height || !picture) {
      canvas.width = width;
      canvas.height = height;
      picture = context.createImageData(width, height);
      fit();
    }
    const rgba = Module._web_canvas_rgba();
    picture.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    context.putImageData(picture, 0, 0);
  }

  function animationFrame() {
    if (!running) return;
    draw(false);
    showAwaited();
    requestAnimationFrame(animationFrame);
  }

  // ---- The keyboard ----------------------------------------------------------------------
  // Keys the browser keeps for itself reach the PC too, but are not taken from the browser.
  function browserKey(event) {
    return event.ctrlKey || event.metaKey || /^F(5|11)$/.test(event.code);
  }

  function keyEvent(event, pressed) {
    if (event.target instanceof HTMLSelectElement || event.target instanceof HTMLInputElement) return;
    // F12 and F9 belong to the page, as they belong to the window: a PNG file and a clip.
    if (event.code === 'F12' || event.code === 'F9') {
      event.preventDefault();
      if (pressed && !event.repeat) {
        if (event.code === 'F12') page.pictures.savePng();
        else page.pictures.toggleClip();
      }
      return;
    }
    if (!running) return;
    if (pressed && event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    Module.ccall('web_key', null, ['string', 'string', 'number'], [event.code, event.key, pressed ? 1 : 0]);
    if (!browserKey(event)) event.preventDefault();
  }

  // ---- The mouse and touch on the canvas ------------------------------------------------
  // The mouse as the window takes it: a left drag turns the model by the distance dragged, the
  // wheel zooms by a share of the distance per notch, the right button toggles the wireframe
  // (the canvas keeps no context menu); on the text screen a click answers the wait (a mode's
  // line, or anywhere for "press a key"). Touch plays the mouse: one finger drags as the left
  // button and taps the text screen, two fingers pinching apart or together zoom by the change
  // in their distance, and two fingers tapping together (down and up within TAP_MS, moving
  // less than TAP_SLOP_PX) click the right button. The program's translator does the counting.
  const WHEEL_NOTCH = [100, 3, 1];   // a notch in pixels, lines, pages (WheelEvent.deltaMode)
  const TAP_MS = 300;
  const TAP_SLOP_PX = 10;
  const pointers = new Map();        // touching pointer id: its last position {x, y}
  let dragger = null;                // the touch that drags as the left button
  let pinch = null;                  // two fingers: {distance, start, moved}

  const mouseButton = (which, pressed) => running && Module._web_mouse_button(which, pressed ? 1 : 0);
  const mouseMotion = (dx, dy) => running && Module._web_mouse_motion(dx, dy);
  // A press on the text screen, at its place on the canvas.
  const textClick = (event) => {
    if (!running) return;
    const box = canvas.getBoundingClientRect();
    if (box.width > 0 && box.height > 0) {
      Module._web_text_click((event.clientX - box.left) / box.width, (event.clientY - box.top) / box.height);
    }
  };
  const fingersApart = () => {
    const [a, b] = [...pointers.values()];
    return Math.hypot(a.x - b.x, a.y - b.y);
  };

  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // The mouse: its own events, which report every button (pointer events report only the
  // first of buttons held together); a button let go outside the canvas still counts.
  let mouseAt = null;
  // The mouse events a browser makes up after a tap are left out: the touch has been taken.
  let lastTouchMs = -Infinity;
  const fromTouch = () => performance.now() - lastTouchMs < 1000;
  canvas.addEventListener('mousedown', (event) => {
    event.preventDefault();
    if (fromTouch()) return;
    mouseAt = { x: event.clientX, y: event.clientY };
    if (event.button === 0) textClick(event);
    mouseButton(event.button, true);
  });
  window.addEventListener('mouseup', (event) => fromTouch() || mouseButton(event.button, false));
  // A drag that leaves the page ends.
  document.addEventListener('mouseout', (event) => event.relatedTarget === null && mouseButton(0, false));
  window.addEventListener('mousemove', (event) => {
    if (fromTouch()) return;
    if (mouseAt === null) mouseAt = { x: event.clientX, y: event.clientY };
    const dx = event.clientX - mouseAt.x, dy = event.clientY - mouseAt.y;
    mouseAt = { x: event.clientX, y: event.clientY };
    if (dx !== 0 || dy !== 0) mouseMotion(dx, dy);
  });

  // Touch (and pens): pointer events, which keep each finger apart.
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') return;
    event.preventDefault();
    lastTouchMs = performance.now();
    try {
      canvas.setPointerCapture(event.pointerId);   // its moves keep coming off the canvas
    } catch (error) {
      // the pointer is already gone: its end comes at once
    }
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (pointers.size === 1) {
      textClick(event);
      dragger = event.pointerId;
      mouseButton(0, true);
    } else if (pointers.size === 2) {
      if (dragger !== null) mouseButton(0, false);
      dragger = null;
      pinch = { distance: fingersApart(), start: performance.now(), moved: 0 };
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    const last = pointers.get(event.pointerId);
    if (!last) return;
    const dx = event.clientX - last.x, dy = event.clientY - last.y;
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (event.pointerId === dragger) {
      mouseMotion(dx, dy);
    } else if (pinch && pointers.size === 2) {
      pinch.moved += Math.hypot(dx, dy);
      const apart = fingersApart();
      if (running) Module._web_pinch(apart - pinch.distance);
      pinch.distance = apart;
    }
  });
  const pointerEnd = (event) => {
    if (!pointers.delete(event.pointerId)) return;
    if (event.pointerId === dragger) {
      dragger = null;
      mouseButton(0, false);
    }
    if (pinch) {
      const tapped = event.type === 'pointerup' && performance.now() - pinch.start < TAP_MS &&
        pinch.moved < TAP_SLOP_PX;
      pinch = null;   // one tap or pinch per two fingers; the finger left does nothing more
      if (tapped) {
        mouseButton(2, true);
        mouseButton(2, false);
      }
    }
  };
  canvas.addEventListener('pointerup', pointerEnd);
  canvas.addEventListener('pointercancel', pointerEnd);
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const notches = -event.deltaY / (WHEEL_NOTCH[event.deltaMode] || 100);
    if (notches !== 0 && running) Module._web_mouse_wheel(notches);
  }, { passive: false });

  // ---- The touch bar: what a keyboard would answer, for touch screens ----------------------
  // Under the picture while the program waits or draws: the five modes at the menu, Continue
  // at "press a key", Wireframe and End (Escape) while drawing. Shown where the device has a
  // touch screen, or from the first touch on the page.
  const touchBar = document.getElementById('touchbar');
  const touchCapable = () => navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
  let touched = false;
  document.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') touched = true;
  }, { capture: true });
  const tapKey = (code, key) => {
    Module.ccall('web_key', null, ['string', 'string', 'number'], [code, key, 1]);
    Module.ccall('web_key', null, ['string', 'string', 'number'], [code, key, 0]);
  };
  touchBar.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button || !running) return;
    const what = button.dataset.key;
    if (/^[1-5]$/.test(what)) tapKey('Digit' + what, what);
    else if (what === 'continue') tapKey('Enter', 'Enter');
    else if (what === 'wireframe') Module._web_toggle_wireframe();
    else if (what === 'end') Module._web_end_run();
  });
  const AWAITED = ['', 'menu', 'key', 'drawing'];
  let awaitedShown = -1;
  // At each animation frame: the status line names what is awaited, the touch bar offers it.
  function showAwaited() {
    const awaited = Module._web_awaited();
    if (awaited !== awaitedShown && status.className === 'running') {
      const prompt = awaited === 1 || awaited === 2 ? Module.UTF8ToString(Module._web_prompt()) : '';
      status.textContent = prompt ? `${statusText}: ${prompt}` : statusText;
    }
    const barWanted = touched || touchCapable();   // kept while busy, so the picture stays put
    if (touchBar.hidden === barWanted) {
      touchBar.hidden = !barWanted;
      fit();
    }
    touchBar.dataset.awaited = AWAITED[awaited];
    awaitedShown = awaited;
    page.awaited = AWAITED[awaited];
  }

  // ---- Starting the program --------------------------------------------------------------
  // The renderer's workers: as &threads asks, else one per core the browser reports (the
  // program's own default, std::thread::hardware_concurrency there), at most MAX_THREADS.
  function rendererThreads() {
    if (params.has('threads')) return Number(params.get('threads'));
    return Math.min(Math.max(navigator.hardwareConcurrency || 1, 1), MAX_THREADS);
  }

  function programArguments(picked) {
    const list = [];
    if (params.get('unpaced') === '1') list.push('--unpaced');
    if (params.has('dragdegrees')) list.push('--drag-degrees', params.get('dragdegrees'));
    if (params.has('zoomstep')) list.push('--zoom-step', params.get('zoomstep'));
    if (params.has('threads')) list.push('--threads', params.get('threads'));
    list.push('--');
    list.push(picked.model ? 'picked/' + picked.model.name : (params.get('model') || 'knot'));
    const numbers = (params.get('args') || '').split(/[\s+]+/).filter((word) => word !== '');
    return list.concat(numbers.slice(0, MAX_ARGUMENTS));
  }

  // The picked model keeps its own name; one without any "." is written with the ".plg" the
  // program adds to such a name. (An env.map stored by an older page is its bytes alone.)
  function writePickedFiles(picked) {
    if (picked.envmap) Module.FS.writeFile('/env.map', new Uint8Array(picked.envmap.data || picked.envmap));
    if (picked.model) {
      const name = picked.model.name.includes('.') ? picked.model.name : picked.model.name + '.plg';
      Module.FS.mkdir('/picked');
      Module.FS.writeFile('/picked/' + name, new Uint8Array(picked.model.data));
    }
  }

  // ---- A picked model: as it is, converted, or refused --------------------------------------
  // The picked files as the program gets them, or null when the run ends before it starts.
  async function importedFiles(picked) {
    if (!picked.model) return picked;
    const { name } = picked.model;
    if (!GlintorbImport.readable(name)) {
      notModel(name);
      ended(1, 'not started: not a model file');
      return null;
    }
    setStatus(`reading ${name}...`, 'working');
    const result = await GlintorbImport.run(picked.model, IMPORT_SECONDS);
    if (result.what === 'as it is') return picked;
    say(result.message, result.what !== 'converted');
    if (result.what === 'converted') {
      return { ...picked, model: { name: GlintorbImport.convertedName(name), data: result.text, picked: name } };
    }
    ended(1, result.what === 'refused' ? 'not started: the file was refused' : 'not started: the import stopped');
    return null;
  }

  // A look chosen in the address: its map, fetched from the site, is the run's env.map.
  async function withLook(picked) {
    if (!chosenLook) return picked;
    setStatus(`loading the look ${chosenLook}...`, 'working');
    try {
      const response = await fetch(`looks/${chosenLook}.map`);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      return { ...picked, envmap: { name: `${chosenLook}.map`, data: await response.arrayBuffer() } };
    } catch (error) {
      say(`the map of the look ${chosenLook} could not be loaded (${error})`, true);
      ended(1, 'not started: the look could not be loaded');
      return null;
    }
  }

  async function start(stored) {
    const picked = await importedFiles(stored).then((files) => files && withLook(files));
    if (picked === null) return;
    const mode = params.get('mode');
    window.Module = {
      arguments: programArguments(picked),
      // Read by the runtime as it starts its pool of threads (PTHREAD_POOL_SIZE): room for
      // every worker the renderer draws with, none made later while the program waits.
      glintorbPoolSize: RUNTIME_THREADS - 1 + rendererThreads(),
      print: show,
      printErr: show,
      onRuntimeInitialized() {
        try {
          writePickedFiles(picked);
        } catch (error) {
          say(`the picked files could not be written (${error})`, true);
        }
        if (mode && mode.length === 1) Module._web_type(mode.charCodeAt(0));
        started = true;
        running = true;
        setStatus(`running ${picked.model ? picked.model.picked || picked.model.name : modelChoice.value}`, 'running');
        window.addEventListener('keydown', (event) => keyEvent(event, true));
        window.addEventListener('keyup', (event) => keyEvent(event, false));
        window.addEventListener('blur', () => running && Module._web_release_keys());
        document.addEventListener('visibilitychange', () => {
          if (document.hidden && running) Module._web_release_keys();
        });
        requestAnimationFrame(animationFrame);
      },
      // The program's end, from its exit handlers on this thread: the last screen first,
      // while the program's memory is still whole, then the status.
      glintorbLastPicture() {
        if (running) draw(true);
      },
      glintorbEnded(code) {
        ended(code, `ended with status ${code}`);
      },
      onAbort(what) {
        say(`the program stopped: ${what}`, true);
        ended(-1, 'stopped');
      },
    };
    const script = document.createElement('script');
    script.src = 'glintorb.js';
    script.onerror = () => {
      say('glintorb.js could not be loaded', true);
      ended(-1, 'stopped');
    };
    document.body.appendChild(script);
  }

  // The program's threads share memory, which browsers allow only to cross-origin isolated
  // pages. The service worker (coi-serviceworker.js) reloads the page isolated where it can.
  if (!window.crossOriginIsolated) {
    const failed = () => {
      say('this page needs cross-origin isolation for its threads. Serve it with the headers ' +
          '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp" ' +
          '(make serve-web does), or over https or localhost with coi-serviceworker.js.', true);
      ended(-1, 'not started');
    };
    if (navigator.serviceWorker && window.isSecureContext) {
      setStatus('setting up the service worker...', 'working');
      // The service worker's script reloads the page when its worker is active, but only if it
      // sees that moment, which a slow first install can let pass unseen: the page then reloads
      // itself once the worker is ready, once per visit.
      navigator.serviceWorker.ready.then(() => {
        if (sessionStorage.getItem(RELOADED_FOR_WORKER) === null) {
          sessionStorage.setItem(RELOADED_FOR_WORKER, '1');
          location.reload();
        }
      });
      setTimeout(failed, 5000);
    } else {
      failed();
    }
    return;
  }

  sessionStorage.removeItem(RELOADED_FOR_WORKER);
  if (badParameters.length) {
    for (const name of badParameters) say(`&${name}=${params.get(name)} is not ${PARAMETERS[name](params.get(name))}.`, true);
    const good = new URLSearchParams(params);
    for (const name of badParameters) good.delete(name);
    againSearch = good.toString();
    showPicked({});
    ended(1, 'not started: a bad address');
  } else if (params.get('picked') === '1') {
    storedFiles().then((picked) => {
      showPicked(picked);
      start(picked);
    }, (error) => {
      say(`the picked files are gone (${error}); running the bundled model`, true);
      showPicked({});
      start({});
    });
  } else {
    showPicked({});
    forgetIfStored();
    start({});
  }
})();
