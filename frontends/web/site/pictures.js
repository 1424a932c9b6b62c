// Pictures out of the page: the screen as a PNG file (F12, or the button) and a clip of the
// canvas (F9, or the button, starts and stops it), each offered as a download.
//
// The PNG is the one glintorb-headless --shot writes of the same presentation: the program's
// picture at its own size, 8-bit indexed, with the DAC's colours as its palette (the text
// screen, which has no palette, as the canvas shows it). The clip is the canvas recorded by the
// browser (MediaRecorder) as WebM.
'use strict';

function glintorbPictures({ canvas, screen, say }) {
  let saved = 0;             // files saved so far: their names count up as the window's do
  let recorder = null;       // the MediaRecorder while a clip is recorded
  const recordButton = document.getElementById('record');
  const clipLink = document.getElementById('clip');
  const result = { lastPicture: null, lastClip: null, recording: false };

  const name = (extension) => `glintorb-${String(++saved).padStart(4, '0')}.${extension}`;

  function offer(blob, fileName) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.click();
    return { name: fileName, url, type: blob.type, size: blob.size };
  }

  // ---- PNG files ---------------------------------------------------------------------------
  const CRC_TABLE = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  function chunk(kind, body) {
    const out = new Uint8Array(12 + body.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, body.length);
    out.set(new TextEncoder().encode(kind), 4);
    out.set(body, 8);
    view.setUint32(8 + body.length, crc32(out.subarray(4, 8 + body.length)));
    return out;
  }
  async function zlib(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // An 8-bit indexed PNG of `picture` {width, height, pixels, palette}.
  async function indexedPng(picture) {
    const { width, height, pixels, palette } = picture;
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([8, 3, 0, 0, 0], 8);   // 8 bits, indexed, deflate, adaptive filters, no interlace
    const rows = new Uint8Array(height * (width + 1));   // each row unfiltered
    for (let y = 0; y < height; y++) rows.set(pixels.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
    const parts = [new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
      chunk('PLTE', palette.subarray(0, 768)), chunk('IDAT', await zlib(rows)), chunk('IEND', new Uint8Array(0))];
    return new Blob(parts, { type: 'image/png' });
  }

  result.savePng = async () => {
    const picture = screen();
    let blob;
    try {
      blob = picture ? await indexedPng(picture) :
        await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    } catch (error) {
      say(`the picture could not be saved (${error})`, true);
      return null;
    }
    result.lastPicture = offer(blob, name('png'));
    say(`saved the screen as ${result.lastPicture.name}`);
    return result.lastPicture;
  };

  // ---- Clips -------------------------------------------------------------------------------
  const CLIP_TYPES = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'];

  result.toggleClip = () => {
    if (recorder) {
      recorder.stop();
      return;
    }
    const type = window.MediaRecorder && CLIP_TYPES.find((t) => MediaRecorder.isTypeSupported(t));
    if (!type || !canvas.captureStream) {
      say('this browser cannot record the canvas (no MediaRecorder for WebM)', true);
      return;
    }
    const pieces = [];
    recorder = new MediaRecorder(canvas.captureStream(60), { mimeType: type });
    recorder.ondataavailable = (event) => {
      if (event.data.size) pieces.push(event.data);
    };
    recorder.onstop = () => {
      recorder = null;
      result.recording = false;
      recordButton.textContent = 'Record clip';
      const clip = new Blob(pieces, { type: 'video/webm' });
      result.lastClip = offer(clip, name('webm'));
      clipLink.href = result.lastClip.url;
      clipLink.download = result.lastClip.name;
      clipLink.textContent = `Download ${result.lastClip.name}`;
      clipLink.hidden = false;
      say(`recorded ${result.lastClip.name} (${Math.ceil(clip.size / 1024)} KB)`);
    };
    recorder.start(1000);
    result.recording = true;
    recordButton.textContent = 'Stop the clip';
    say('recording a clip of the canvas: F9 or the button stops it');
  };

  document.getElementById('save-png').addEventListener('click', result.savePng);
  recordButton.addEventListener('click', result.toggleClip);
  return result;
}
