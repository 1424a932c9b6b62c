#!/usr/bin/env python3
"""The web page in a real browser: headless Chromium driven by Selenium, the page served by
frontends/web/serve.py on 127.0.0.1. Frames are compared with glintorb-headless's.

    test_page.py --site SITE --headless GLINTORB_HEADLESS --data DATA --serve SERVE_PY
                 [--import GLINTORB_IMPORT] [--fixtures FIXTURES]

DATA holds env.map and the bundled models; FIXTURES the tests' fixture folder (tests/fixtures).
Exits 77 (skipped) with a message when the site, the browser or Selenium is not there; the old
PLG cases skip without glintorb-import.
"""
import argparse
import base64
import collections
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

SKIP = 77
OPTIONS = None
# Real models of several formats, from Debian's assimp-testmodels.
TEST_MODELS = '/usr/share/assimp/models'


def skip(why):
    print(f'web page tests skipped: {why}')
    sys.exit(SKIP)


# ---- Indexed PNG files as glintorb-headless writes them ------------------------------------
def read_indexed_png(path):
    """Returns (width, height, pixels, palette) of an 8-bit indexed PNG."""
    with open(path, 'rb') as f:
        return decode_indexed_png(f.read(), path)


def decode_indexed_png(data, path='the PNG'):
    """Returns (width, height, pixels, palette) of the 8-bit indexed PNG in `data`."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, palette = 8, b'', b''
    width = height = 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], 'big')
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height = int.from_bytes(body[0:4], 'big'), int.from_bytes(body[4:8], 'big')
            assert body[8] == 8 and body[9] == 3, 'not an 8-bit indexed PNG'
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
    raw = zlib.decompress(idat)
    pixels = bytearray(width * height)
    previous = bytearray(width)
    for y in range(height):
        row_start = y * (width + 1)
        kind, row = raw[row_start], bytearray(raw[row_start + 1:row_start + 1 + width])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            upper_left = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                row[x] = (row[x] + predictor) & 0xFF
        pixels[y * width:(y + 1) * width] = row
        previous = row
    return width, height, bytes(pixels), bytes(palette.ljust(768, b'\0'))


class Native:
    """glintorb-headless in a folder of its own holding the bundled data."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(OPTIONS.data):
            if name.endswith('.plg') or name == 'env.map':
                shutil.copy(os.path.join(OPTIONS.data, name), folder)

    def run(self, console, keys, program_arguments, shots=(), options=()):
        command = [OPTIONS.headless, *options, '--keys', keys]
        for frame, name in shots:
            command += ['--shot', f'{frame}:{os.path.join(self.folder, name)}']
        result = subprocess.run(command + ['--'] + program_arguments, input=console.encode(),
                                cwd=self.folder, capture_output=True, timeout=60)
        return result

    def frame(self, mode_key, program_arguments, keys='1:+esc', frame=1, options=()):
        name = f'shot-{mode_key}-{frame}.png'
        result = self.run(f'{mode_key} ', keys, program_arguments, [(frame, name)], options)
        assert result.returncode == 0, result.stderr
        return read_indexed_png(os.path.join(self.folder, name))


class Server:
    def __init__(self, isolation=True, log=None):
        command = [sys.executable, OPTIONS.serve, OPTIONS.site]
        if not isolation:
            command.append('--no-isolation')
        if log:
            command += ['--log', log]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        assert line.startswith('glintorb web page: '), line
        self.url = line.split()[-1]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


def start_browser(profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium')
    for argument in ['--headless=new', '--disable-gpu', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--no-first-run',
                     '--window-size=1400,1000', f'--user-data-dir={profile}']:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    return webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix='glintorb-web-')
        cls.native = Native(os.path.join(cls.scratch, 'native'))
        cls.server = Server()
        cls.browser = start_browser(os.path.join(cls.scratch, 'profile'))
        cls.browser.set_script_timeout(30)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    # ---- Helpers -----------------------------------------------------------------------
    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def wait_for(self, condition, what, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = self.js('return ' + condition)
            if value:
                return value
            time.sleep(0.05)
        self.fail(f'timed out waiting for {what}; console so far:\n{self.js("return window.glintorb.console")}')

    def open(self, query, server=None):
        self.browser.get((server or self.server).url + query)
        self.wait_for('window.glintorb && window.glintorb.console.includes("Select mode:")', 'the menu')

    def keys(self, *actions, hold=0.15):
        """Key actions in order: '+NAME' presses, '-NAME' releases, 'NAME' taps (held `hold` s)."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        names = {'enter': Keys.ENTER, 'esc': Keys.ESCAPE, 'right': Keys.ARROW_RIGHT, 'w': 'w'}
        for action in actions:
            chain = ActionChains(self.browser)
            if action[0] == '+':
                chain.key_down(names[action[1:]]).perform()
            elif action[0] == '-':
                chain.key_up(names[action[1:]]).perform()
            else:
                chain.key_down(names[action]).perform()
                time.sleep(hold)
                ActionChains(self.browser).key_up(names[action]).perform()

    def presentations(self):
        return self.js('return window.glintorb.presentations')

    def wait_presentations(self, count):
        start = self.presentations()
        self.wait_for(f'window.glintorb.presentations >= {start + count}', f'{count} presentations')

    def screen(self):
        """The page's screen hook: (width, height, pixels, palette) or None in text mode."""
        picture = self.js('''
            const s = window.glintorb.screen();
            if (!s) return null;
            const text = (bytes) => {
              let out = '';
              for (let i = 0; i < bytes.length; i += 0x8000)
                out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
              return btoa(out);
            };
            return [s.width, s.height, text(s.pixels), text(s.palette)];''')
        if picture is None:
            return None
        return picture[0], picture[1], base64.b64decode(picture[2]), base64.b64decode(picture[3])

    def first_picture(self):
        self.keys('enter')
        self.wait_for('window.glintorb.screen() !== null', 'the first picture')
        return self.screen()

    def assertSamePicture(self, page, native):
        self.assertEqual(page[:2], native[:2], 'size')
        self.assertEqual(page[3], native[3], 'palette')
        if page[2] != native[2]:
            differing = sum(1 for a, b in zip(page[2], native[2]) if a != b)
            self.fail(f'{differing} pixels differ')

    def text_rows(self):
        """The canvas as the text screen: (width, height, lit pixels in each of the 25 rows)."""
        return self.js('''
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rows = [];
            for (let r = 0; r < 25; r++) {
              let lit = 0;
              for (let y = r * 16; y < r * 16 + 16 && y < c.height; y++)
                for (let x = 0; x < c.width; x++) {
                  const i = (y * c.width + x) * 4;
                  if (d[i] | d[i + 1] | d[i + 2]) lit++;
                }
              rows.push(lit);
            }
            return [c.width, c.height, rows];''')

    def wait_text_screen(self, what):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            width, height, rows = self.text_rows()
            if (width, height) == (720, 400) and rows[0] > 0:
                return rows
            time.sleep(0.05)
        self.fail(f'the canvas never showed {what} as a text screen')

    def end_run(self):
        self.keys('esc')
        self.wait_for('window.glintorb.exitStatus !== null', 'the end of the run')

    # ---- Cases ---------------------------------------------------------------------------
    def test_frames_keys_and_report(self):
        """Mode 1: the first frame as native; W held freezes the picture, and its release toggles
        the wireframe, which also matches the native one; holding Right turns the model until the page loses the focus; Escape gives
        the report and status 0."""
        self.open('?model=knot&mode=1')
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['knot']))

        # While W is held the program waits for its release and presents nothing; the page
        # keeps answering meanwhile.
        self.keys('+w')
        time.sleep(0.2)
        held = self.presentations()
        time.sleep(0.3)
        self.assertEqual(self.presentations(), held, 'frames were presented while W was held')
        self.keys('-w')
        self.wait_presentations(3)
        wire = self.native.frame('1', ['knot'], keys='0:+w,0+100ms:-w,2:+esc', frame=1)
        self.assertSamePicture(self.screen(), wire)
        self.keys('w')
        self.wait_presentations(3)
        solid = self.screen()

        self.keys('+right')
        self.wait_presentations(10)
        self.keys('-right')
        self.wait_presentations(2)
        turned = self.screen()
        self.assertNotEqual(turned[2], solid[2], 'holding Right did not turn the model')

        # The page losing the focus releases the keys held on it.
        self.keys('+right')
        self.wait_presentations(5)
        self.js('window.dispatchEvent(new Event("blur"))')
        self.wait_presentations(3)
        still = self.screen()
        self.wait_presentations(5)
        self.assertEqual(self.screen()[2], still[2], 'Right stayed held after the focus was lost')
        self.keys('-right')

        self.end_run()
        self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)
        text = self.js('return window.glintorb.console')
        self.assertIn('Scene has 2000 points and 4000 triangles.', text)
        self.assertIn('Rendering speed:', text)
        self.assertRegex(text, r'Distance: \d+, theta:\d+, phi:60')
        self.assertTrue(self.js('return !document.getElementById("again").hidden'), 'no start again')

    def test_menu_on_the_text_screen(self):
        """Before a mode is chosen the canvas shows the text screen, 720 x 400, with the menu's
        lines where the console has them and nothing below; a menu key typed on the page picks
        the mode."""
        self.open('?model=cube')
        rows = self.wait_text_screen('the menu')
        lines = self.js('return window.glintorb.console').split('\n')
        self.assertEqual(lines[0], 'Select mode:')
        menu = len([line for line in lines if line.strip()])
        for row in range(menu):
            self.assertGreater(rows[row], 0, f'row {row} ({lines[row]!r}) is blank on the canvas')
        self.assertEqual(rows[menu + 1:], [0] * (24 - menu), 'text below the menu')
        self.assertIsNone(self.js('return window.glintorb.screen()'), 'a picture in text mode')
        self.browser.find_element('tag name', 'body').send_keys('1')
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['cube']))
        self.end_run()
        rows = self.wait_text_screen('the report')
        self.assertGreater(sum(rows), 0)

    def native_start_distance(self, program_arguments):
        result = self.native.run('1 ', '0:+esc', program_arguments)
        return int(re.search(r'Distance: (\d+)', result.stdout.decode()).group(1))

    def camera(self):
        """The report's (distance, theta, phi), once the run has ended."""
        match = re.search(r'Distance: (\d+), theta:(-?\d+), phi:(-?\d+)', self.js('return window.glintorb.console'))
        self.assertIsNotNone(match, 'no camera in the report')
        return tuple(int(n) for n in match.groups())

    def assertCamera(self, start, theta, phi):
        """Three notches in and one out: 0.9 squared of the start distance, within 2 %; the
        angles within 2 degrees."""
        distance, turned, tilted = self.camera()
        self.assertAlmostEqual(distance, start * 0.81, delta=start * 0.81 * 0.02, msg='the zoom')
        self.assertAlmostEqual(turned, theta, delta=2, msg='the turn')
        self.assertAlmostEqual(tilted, phi, delta=2, msg='the tilt')

    @staticmethod
    def lit(picture):
        return sum(1 for p in picture[2] if p != 0)

    def drag_mouse(self, dx, dy, steps, step_ms):
        """A left drag from the canvas's middle: `steps` mouse moves, `step_ms` apart."""
        self.browser.execute_async_script('''
            const [dx, dy, steps, ms, done] = arguments;
            const canvas = document.getElementById('screen');
            const box = canvas.getBoundingClientRect();
            let x = box.left + box.width / 2, y = box.top + box.height / 2, i = 0;
            const fire = (target, type) => target.dispatchEvent(new MouseEvent(type,
              {clientX: x, clientY: y, button: 0, bubbles: true, cancelable: true}));
            fire(canvas, 'mousedown');
            const next = () => {
              if (i++ === steps) {
                fire(window, 'mouseup');
                return done();
              }
              x += dx / steps;
              y += dy / steps;
              fire(window, 'mousemove');
              setTimeout(next, ms);
            };
            next();''', dx, dy, steps, step_ms)

    def screen_until(self, wanted, what, seconds=5):
        """The page's screen once `wanted(screen)` holds (the page shows a presentation at its
        next animation frame); fails after `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            picture = self.screen()
            if picture is not None and wanted(picture):
                return picture
            if time.monotonic() > deadline:
                self.fail(f'the screen never showed {what}')
            time.sleep(0.05)

    def assertStopped(self):
        """The model stops once the pointer has: the picture settles (at once on a quiet machine;
        a loaded one may take a few refreshes to show the frames owed) and then stays."""
        deadline = time.monotonic() + 3
        stopped = self.screen()
        while True:
            time.sleep(0.1)
            now = self.screen()
            if now[2] == stopped[2]:
                break
            self.assertLess(time.monotonic(), deadline, 'the model kept turning after the pointer stopped')
            stopped = now
        time.sleep(0.3)
        self.assertEqual(self.screen()[2], stopped[2], 'the model turned on after the pointer stopped')

    def test_mouse_turns_by_the_distance_and_zooms_by_a_share(self):
        """The mouse as in the window: the right button toggles the wireframe (the canvas keeps no
        context menu); a drag of 100 px turns the camera 50 degrees whether it takes 0.1 s or 2 s,
        and the model stops with the pointer; three wheel notches in and one out leave 0.81 of
        the distance."""
        from selenium.webdriver.common.action_chains import ActionChains
        start = self.native_start_distance(['torus'])
        for steps, step_ms in ((5, 20), (50, 40)):
            with self.subTest(steps=steps, step_ms=step_ms):
                self.open('?model=torus&mode=1')
                solid = self.first_picture()
                if steps == 5:
                    canvas = self.browser.find_element('id', 'screen')
                    ActionChains(self.browser).context_click(canvas).perform()
                    wire = self.native.frame('1', ['torus'], keys='0:+w,0+100ms:-w,2:+esc')
                    self.assertSamePicture(self.screen_until(lambda p: p[2] != solid[2], 'the wireframe'), wire)
                    self.assertFalse(self.js('''return document.getElementById('screen').dispatchEvent(
                        new MouseEvent('contextmenu', {bubbles: true, cancelable: true}))'''), 'the context menu was not kept back')
                    ActionChains(self.browser).context_click(canvas).perform()
                    self.assertSamePicture(self.screen_until(lambda p: p[2] != wire[2], 'the solid view'), solid)
                self.drag_mouse(100, 0, steps, step_ms)
                self.assertStopped()
                self.drag_mouse(0, -40, 10, 20)
                for notch in (-100, -100, -100, 100):
                    self.js('''document.getElementById('screen').dispatchEvent(new WheelEvent('wheel',
                        {deltaY: arguments[0], deltaMode: 0, bubbles: true, cancelable: true}))''', notch)
                time.sleep(0.3)
                self.end_run()
                self.assertCamera(start, 50, 40)

    def touch(self, kind, points):
        """Touch input as the device gives it: 'touchStart', 'touchMove' or 'touchEnd' with the
        fingers [(x, y), ...] in CSS pixels of the page."""
        self.browser.execute_cdp_cmd('Input.dispatchTouchEvent', {
            'type': kind, 'touchPoints': [{'x': x, 'y': y, 'id': i} for i, (x, y) in enumerate(points)]})

    def tap(self, x, y):
        self.touch('touchStart', [(x, y)])
        self.touch('touchEnd', [])

    def tap_button(self, name):
        box = self.js('''const b = [...document.querySelectorAll('#touchbar button')].find(
            (b) => b.textContent === arguments[0] && b.offsetParent !== null);
            if (!b) return null;
            const r = b.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];''', name)
        self.assertIsNotNone(box, f'no button "{name}" on the touch bar')
        self.tap(*box)

    def test_touch_alone_runs_the_program(self):
        """On a touch screen and without a key: tapping the menu's line starts its mode, the
        touch bar's Continue passes the wait, a one-finger drag of 100 px turns 50 degrees, a
        pinch of 120 px zooms three notches in and the bar's Wireframe and End do what W and
        Escape do; the status line names what is awaited."""
        cdp = self.browser.execute_cdp_cmd
        start = self.native_start_distance(['torus'])
        cdp('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        try:
            self.open('?model=torus')
            self.wait_for('window.glintorb.awaited === "menu"', 'the menu to wait')
            self.assertEqual(self.js('return document.getElementById("status").textContent'),
                             'running torus: choose a mode: 1\u20135 or click')
            buttons = self.js('''return [...document.querySelectorAll('#touchbar button')]
                .filter((b) => b.offsetParent !== null).map((b) => b.textContent)''')
            self.assertEqual(len(buttons), 5, buttons)
            box = self.js('''const r = document.getElementById('screen').getBoundingClientRect();
                return [r.left, r.top, r.width, r.height];''')
            self.tap(box[0] + box[2] * 0.1, box[1] + box[3] * 1.5 / 25)   # "1. Standard VGA"
            self.wait_for('window.glintorb.awaited === "key"', 'the wait for a key')
            self.assertEqual(self.js('return document.getElementById("status").textContent'),
                             'running torus: press a key or click')
            self.tap_button('Continue')
            self.wait_for('window.glintorb.awaited === "drawing" && window.glintorb.screen() !== null', 'the model')
            box = self.js('''const r = document.getElementById('screen').getBoundingClientRect();
                return [r.left, r.top, r.width, r.height];''')
            x, y = box[0] + box[2] / 2, box[1] + box[3] / 2
            self.touch('touchStart', [(x - 50, y)])
            for i in range(1, 11):
                self.touch('touchMove', [(x - 50 + 10 * i, y)])
            self.touch('touchEnd', [])
            self.assertStopped()
            self.touch('touchStart', [(x - 50, y), (x + 50, y)])
            for i in range(1, 7):
                self.touch('touchMove', [(x - 50 - 10 * i, y), (x + 50 + 10 * i, y)])
            self.touch('touchEnd', [])
            # One notch out: pinching 40 px together.
            self.touch('touchStart', [(x - 80, y), (x + 80, y)])
            for i in range(1, 5):
                self.touch('touchMove', [(x - 80 + 5 * i, y), (x + 80 - 5 * i, y)])
            self.touch('touchEnd', [])
            time.sleep(0.3)
            solid = self.screen()
            self.tap_button('Wireframe')
            self.screen_until(lambda p: self.lit(p) * 3 < self.lit(solid), 'the wireframe after Wireframe')
            self.tap_button('End')
            self.wait_for('window.glintorb.exitStatus !== null', 'the end of the run')
            self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)
            self.assertIn('Rendering speed:', self.js('return window.glintorb.console'))
            self.assertCamera(start, 50, 60)
        finally:
            cdp('Emulation.setTouchEmulationEnabled', {'enabled': False})

    def test_letters_go_by_their_caps(self):
        """On a French layout the key labelled W (KeyboardEvent.key "w" where a US keyboard has
        Z) toggles the wireframe, and the one labelled Z where W is does nothing."""
        self.open('?model=torus&mode=1')
        solid = self.first_picture()
        def press(code, key):
            for kind in ('keydown', 'keyup'):
                self.js('''window.dispatchEvent(new KeyboardEvent(arguments[0],
                    {code: arguments[1], key: arguments[2], bubbles: true, cancelable: true}))''', kind, code, key)
                time.sleep(0.15)
        press('KeyW', 'z')
        self.wait_presentations(3)
        self.assertSamePicture(self.screen(), solid)
        press('KeyZ', 'w')
        self.screen_until(lambda p: self.lit(p) * 3 < self.lit(solid), 'the wireframe after the key labelled W')
        self.end_run()

    def test_vesa_mode_first_frame(self):
        """A VESA mode (640 x 480) with program arguments from the address."""
        self.open('?model=torus&mode=3&args=4+2+5+1.5')
        self.assertSamePicture(self.first_picture(), self.native.frame('3', ['torus', '4', '2', '5', '1.5']))
        self.end_run()
        self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)

    def test_threads_from_the_address_or_the_cores_draw_the_same_frames(self):
        """&threads=N draws with N threads, and without it the page draws with one per core the
        browser reports (at most 16); the first picture is one thread's in each case."""
        cores = min(max(self.js('return navigator.hardwareConcurrency') or 1, 1), 16)
        first = self.native.frame('3', ['knot15000'])
        for query, threads in (('&threads=1', 1), ('&threads=4', 4), ('', cores)):
            with self.subTest(query or 'the default'):
                self.open(f'?model=knot15000&mode=3{query}')
                self.assertSamePicture(self.first_picture(), first)
                self.assertEqual(self.js('return window.glintorb.threads'), threads)
                self.end_run()
                self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)

    def pick(self, element_id, name, data):
        path = os.path.join(self.scratch, name)
        with open(path, 'wb') as f:
            f.write(data)
        self.browser.find_element('id', element_id).send_keys(path)

    def drop(self, name, data):
        self.js('''
            const file = new File([Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0))], arguments[0]);
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));''',
                name, base64.b64encode(data).decode())

    def test_picked_model_runs(self):
        """A PLG file picked on the page runs from the start, as the native program runs it."""
        with open(os.path.join(OPTIONS.data, 'cube.plg'), 'rb') as f:
            cube = f.read()
        self.open('?model=knot&mode=1')
        self.pick('pick-model', 'my cube.plg', cube)
        self.wait_for('location.search.includes("picked=1") && window.glintorb.console.includes("Select mode:")',
                      'the page on the picked file')
        self.assertEqual(self.js('return document.getElementById("model").selectedOptions[0].textContent'),
                         'your file: my cube.plg')
        self.native_copy('my cube.plg', cube)
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['my cube.plg']))
        self.end_run()
        self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)

    def pick_files(self, paths):
        """Picks several files at once in the model's file picker."""
        self.browser.find_element('id', 'pick-model').send_keys('\n'.join(paths))

    def wait_started_on_picked(self, what, seconds=30):
        self.wait_for('location.search.includes("picked=1") && window.glintorb.console.includes("Select mode:")',
                      what, seconds)

    def messages(self):
        return self.js('return document.getElementById("messages").innerText')

    def native_import_counts(self, path):
        """glintorb-import's (vertices, triangles) for the model file at `path`."""
        out = os.path.join(self.scratch, 'imported.plg')
        result = subprocess.run([OPTIONS.importer, path, out], capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        match = re.search(r'written\s+(\d+) vertices, (\d+) triangles', result.stderr.decode())
        return int(match.group(1)), int(match.group(2))

    def page_import_counts(self, name):
        match = re.search(re.escape(name) + r': [^\n]*converted as glintorb-import converts it: [^\n]*?(\d+) vertices, '
                          r'(\d+) triangles', self.js('return window.glintorb.console'))
        self.assertIsNotNone(match, f'no conversion of {name}:\n{self.messages()}')
        return int(match.group(1)), int(match.group(2))

    def assertCloseCounts(self, page, native):
        for what, a, b in zip(('vertices', 'triangles'), page, native):
            self.assertLessEqual(abs(a - b), b / 100, f'{what}: {a} in the page, {b} from glintorb-import')

    def formats_available(self):
        if not OPTIONS.importer:
            self.skipTest('glintorb-import is not built')
        if not os.path.exists(os.path.join(OPTIONS.site, 'assimpjs.js')):
            self.skipTest('assimpjs.js is not in the site (npm could not install it)')

    def test_models_of_other_formats_run_as_glintorb_import_converts_them(self):
        """An OBJ (picked with its .mtl), a binary STL, a glTF with its .bin, a GLB of nested
        nodes, a 3DS file and a Collada scene placing one mesh twice (dropped or picked): each
        is converted in the page with glintorb-import's counts within 1 %, and its first frame's
        silhouette agrees with the native run's on at least 98 % of the pixels."""
        self.formats_available()
        cases = [
            ('OBJ/spider.obj', ['OBJ/spider.mtl'], 'pick'),
            ('STL/Spider_binary.stl', [], 'drop'),
            ('glTF2/BoxTextured-glTF/BoxTextured.gltf', ['glTF2/BoxTextured-glTF/BoxTextured0.bin'], 'pick'),
            ('glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb', [], 'pick'),
            ('3DS/fels.3ds', [], 'drop'),
            ('Collada/teapot_instancenodes.DAE', [], 'drop'),
        ]
        for model, companions, how in cases:
            source = os.path.join(TEST_MODELS, model)
            if not os.path.exists(source):
                continue
            name = os.path.basename(model)
            with self.subTest(model):
                self.open('?model=cube&mode=1')
                if how == 'pick':
                    self.pick_files([source] + [os.path.join(TEST_MODELS, c) for c in companions])
                else:
                    with open(source, 'rb') as f:
                        self.drop(name, f.read())
                self.wait_started_on_picked(f'the page on {name}')
                self.assertCloseCounts(self.page_import_counts(name), self.native_import_counts(source))
                self.assertEqual(self.js('return document.getElementById("model").selectedOptions[0].textContent'),
                                 f'your file: {name}')
                page = self.first_picture()
                for path in [model] + companions:
                    shutil.copy(os.path.join(TEST_MODELS, path), self.native.folder)
                native = self.native.frame('1', [name])
                self.assertEqual(page[:2], native[:2])
                agree = sum(1 for a, b in zip(page[2], native[2]) if (a == page[2][0]) == (b == native[2][0]))
                self.assertGreaterEqual(agree, 0.98 * len(native[2]), f'{name}: silhouettes agree on {agree} pixels')
                self.end_run()
                self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)

    def test_a_large_stl_comes_down_to_the_programs_limits(self):
        """A binary STL of 250 000 triangles (a sphere of 500 x 251 facets) is simplified in the
        page to within the program's limits, with glintorb-import's counts within 1 %."""
        self.formats_available()
        columns, rows = 500, 251

        def point(i, j):
            return (math.sin(math.pi * j / rows) * math.cos(2 * math.pi * i / columns) * 30,
                    math.sin(math.pi * j / rows) * math.sin(2 * math.pi * i / columns) * 30,
                    math.cos(math.pi * j / rows) * 50)
        facets = []
        for j in range(rows):
            for i in range(columns):
                a, b, c, d = point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)
                if j != 0:
                    facets.append((a, c, b))
                if j != rows - 1:
                    facets.append((a, d, c))
        self.assertEqual(len(facets), 250000)
        path = os.path.join(self.scratch, 'sphere.stl')
        with open(path, 'wb') as f:
            f.write(b'\0' * 80 + struct.pack('<I', len(facets)))
            for facet in facets:
                f.write(struct.pack('<3f', 0, 0, 0) + b''.join(struct.pack('<3f', *v) for v in facet) + b'\0\0')
        self.open('?model=cube&mode=1')
        started = time.monotonic()
        self.pick_files([path])
        self.wait_started_on_picked('the page on the large STL', seconds=60)
        print(f'\n    the 250 000-triangle STL imported in the page in {time.monotonic() - started:.1f} s', flush=True)
        page = self.page_import_counts('sphere.stl')
        self.assertLessEqual(page[0], 15000)
        self.assertLessEqual(page[1], 15000)
        self.assertCloseCounts(page, self.native_import_counts(path))
        self.first_picture()
        self.end_run()

    def test_files_of_no_model_format_are_refused_before_the_program_runs_them(self):
        """A PNG and a text file dropped on the page are refused with the page's message, and
        the program never reads them; an STL that holds no model is refused by the import,
        before any mode is asked, with status 1 shown as a failure."""
        self.open('?model=cube&mode=1')
        for name, data in [('photo.png', b'\x89PNG\r\n\x1a\n\0\0\0\rIHDR'), ('notes.txt', b'a note\n')]:
            with self.subTest(name):
                self.drop(name, data)
                self.wait_for(f'document.getElementById("messages").innerText.includes("{name} is not a model file")',
                              f'the refusal of {name}')
                self.assertIn('it reads PLG files and the formats of glintorb-import', self.messages())
                self.assertNotIn('picked=1', self.browser.current_url)
        if os.path.exists(os.path.join(OPTIONS.site, 'assimpjs.js')):
            self.drop('empty.stl', b'solid empty\nendsolid empty\n')
            self.wait_for('location.search.includes("picked=1") && window.glintorb.exitStatus !== null',
                          'the refusal of the empty STL')
            self.assertEqual(self.js('return window.glintorb.exitStatus'), 1)
            self.assertIn('empty.stl: STL', self.messages())
            self.assertEqual(self.js('return document.getElementById("status").className'), 'failed')
            self.assertNotIn('Select mode:', self.js('return window.glintorb.console'))
        text = self.js('return window.glintorb.console')
        self.assertNotIn('Trouble loading', text)
        self.assertNotIn('vertexes', text)

    def test_the_canvas_fits_the_window(self):
        """In a desktop's, a small laptop's and a phone's window the canvas lies wholly in the
        visible window at 4:3, for the text screen and the program's pictures: scaled by a whole
        number with sharp pixels, or smoothly where it must shrink, so no row is dropped; on the
        phone the text screen takes the whole width. The controls come right under it."""
        cases = [(1400, 900, False, '5'), (1024, 557, False, '3'), (390, 844, True, '1')]
        measure = '''
            const c = document.getElementById('screen'), r = c.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height, c.width, c.classList.contains('sharp'), innerWidth,
                    innerHeight, document.getElementById('controls').getBoundingClientRect().top,
                    document.getElementById('monitor').getBoundingClientRect().bottom];'''
        try:
            for width, height, mobile, mode in cases:
                with self.subTest(f'{width}x{height}'):
                    self.browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                        'width': width, 'height': height, 'deviceScaleFactor': 3 if mobile else 1, 'mobile': mobile})
                    self.open(f'?model=knot&mode={mode}')
                    self.wait_text_screen('the menu')
                    shown = []
                    for screen in ('text', 'wireframe'):
                        if screen == 'wireframe':
                            self.first_picture()
                            self.keys('w')
                            self.wait_presentations(3)
                        left, top, shown_width, shown_height, pixels, sharp, inner_width, inner_height, controls, \
                            monitor_bottom = self.js(measure)
                        self.assertGreaterEqual(min(left, top), 0, screen)
                        self.assertLessEqual(left + shown_width, inner_width + 0.5, screen)
                        self.assertLessEqual(top + shown_height, inner_height + 0.5, screen)
                        self.assertAlmostEqual(shown_width / shown_height, 4 / 3, delta=0.01)
                        if sharp:
                            self.assertEqual(shown_width % pixels, 0, f'{screen}: sharp at a scale that is not whole')
                        else:
                            self.assertLess(shown_width, pixels, f'{screen}: smooth though it is not shrunk')
                        self.assertLess(abs(controls - monitor_bottom), 30, 'the controls are not under the monitor')
                        shown.append(shown_width)
                    if mobile:
                        self.assertEqual(shown[0], width, 'the text screen does not take the phone\'s width')
                    self.end_run()
        finally:
            self.browser.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def test_the_controls_show_what_runs_and_bad_addresses_are_refused(self):
        """A bad model name lists the bundled ones, a bad parameter says what it must be; both
        are failures, and "Start again" leaves the bad parameter out. After picking a file the
        controls name it, and "Forget my files" clears what the page keeps."""
        cases = [
            ('?model=CUBE&mode=1', '&model=CUBE is not the name of a bundled model: cube, torus, knot, knot8000, '
                                   'knot15000.', 'mode=1', 'knot'),
            ('?model=cube&importseconds=-1', '&importseconds=-1 is not a number of seconds from 1 to 3600.', 'model=cube',
             'cube'),
            ('?model=cube&mode=7', '&mode=7 is not a mode from 1 to 5.', 'model=cube', 'cube'),
            ('?model=cube&threads=17', '&threads=17 is not a number of threads from 1 to 16.', 'model=cube', 'cube'),
        ]
        for query, message, kept, listed in cases:
            with self.subTest(query):
                self.browser.get(self.server.url + query)
                self.wait_for('window.glintorb && window.glintorb.exitStatus !== null', 'the refusal')
                self.assertIn(message, self.messages())
                self.assertEqual(self.js('return document.getElementById("status").className'), 'failed')
                self.assertEqual(self.js('return getComputedStyle(document.querySelector("#messages .failure")).color'),
                                 'rgb(255, 119, 119)')
                self.assertNotIn('Select mode:', self.js('return window.glintorb.console'))
                self.assertEqual(self.js('return document.getElementById("model").value'), listed)
                self.browser.find_element('id', 'again').click()
                self.wait_for('window.glintorb && window.glintorb.console.includes("Select mode:")', 'the page again')
                self.assertEqual(self.browser.current_url.split('?')[1], kept)

        with open(os.path.join(OPTIONS.data, 'cube.plg'), 'rb') as f:
            cube = f.read()
        self.open('?model=knot&mode=1')
        self.pick('pick-model', 'kept cube.plg', cube)
        self.wait_started_on_picked('the page on the picked file')
        self.assertTrue(self.js('return document.getElementById("status").textContent').startswith(
            'running kept cube.plg'), 'the status line names the picked file')
        self.assertEqual(self.js('return document.getElementById("model").selectedOptions[0].textContent'),
                         'your file: kept cube.plg')
        self.browser.find_element('id', 'forget').click()
        self.wait_for('!location.search.includes("picked") && window.glintorb.console.includes("Select mode:")',
                      'the page without the picked file')
        self.assertTrue(self.js('return document.getElementById("forget").hidden'), 'files are still kept')
        self.assertEqual(self.js('return document.getElementById("model").value'), 'knot')

    def saved(self, which):
        """The bytes of the last file the page offered (`which`: lastPicture or lastClip)."""
        return base64.b64decode(self.browser.execute_async_script('''
            const done = arguments[1];
            fetch(window.glintorb.pictures[arguments[0]].url).then((r) => r.arrayBuffer()).then((buffer) => {
              const bytes = new Uint8Array(buffer);
              let text = '';
              for (let i = 0; i < bytes.length; i += 0x8000)
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
              done(btoa(text));
            });''', which))

    def test_pictures_out(self):
        """F12 saves the screen as the PNG glintorb-headless --shot writes of the same
        presentation; F9 records a clip of the canvas, which the browser plays."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.open('?model=torus&mode=3')
        self.first_picture()
        ActionChains(self.browser).send_keys(Keys.F12).perform()
        self.wait_for('window.glintorb.pictures.lastPicture !== null', 'the PNG file')
        self.assertEqual(self.js('return window.glintorb.pictures.lastPicture.name'), 'glintorb-0001.png')
        self.assertSamePicture(decode_indexed_png(self.saved('lastPicture')), self.native.frame('3', ['torus']))

        ActionChains(self.browser).send_keys(Keys.F9).perform()
        self.keys('+right')
        self.wait_presentations(60)
        self.keys('-right')
        ActionChains(self.browser).send_keys(Keys.F9).perform()
        self.wait_for('window.glintorb.pictures.lastClip !== null', 'the clip')
        self.assertEqual(self.js('return window.glintorb.pictures.lastClip.type'), 'video/webm')
        self.assertEqual(self.saved('lastClip')[:4], b'\x1a\x45\xdf\xa3', 'not a WebM file')
        played = self.browser.execute_async_script('''
            const done = arguments[0];
            const video = document.createElement('video');
            video.muted = true;
            video.onerror = () => done('error ' + (video.error && video.error.message));
            video.src = window.glintorb.pictures.lastClip.url;
            video.play().then(() => setTimeout(() => done([video.videoWidth, video.videoHeight, video.currentTime]), 500),
                              (error) => done(String(error)));''')
        self.assertIsInstance(played, list, played)
        self.assertEqual(played[:2], [640, 480])
        self.assertGreater(played[2], 0, 'the clip does not play')
        self.end_run()

    def test_one_load_fetches_each_file_once(self):
        """A first visit with an empty cache fetches every file once (the program's workers
        reuse the script the page loaded) and is never answered 404; a second visit fetches
        nothing again."""
        log = os.path.join(self.scratch, 'requests.log')
        server = Server(log=log)
        try:
            self.browser.execute_cdp_cmd('Network.clearBrowserCache', {})
            for visit in ('first', 'second'):
                with self.subTest(visit):
                    open(log, 'w').close()
                    self.open('?model=knot&mode=1', server=server)
                    self.first_picture()
                    self.end_run()
                    time.sleep(0.5)
                    with open(log) as f:
                        answers = [line.split() for line in f if line.strip()]
                    fetched = collections.Counter(path.split('?')[0] for status, path in answers if status == '200')
                    self.assertEqual([a for a in answers if a[0] == '404'], [])
                    self.assertEqual([p for p, n in fetched.items() if n > 1], [], 'fetched more than once')
                    if visit == 'first':
                        self.assertIn('/glintorb.wasm', fetched)
                        self.assertIn('/favicon.png', fetched)
                    else:
                        self.assertEqual(sorted(fetched), [], 'fetched again on the second visit')
        finally:
            server.stop()

    def native_copy(self, name, data):
        with open(os.path.join(self.native.folder, name), 'wb') as f:
            f.write(data)

    def test_bad_files_end_the_run_with_the_programs_message(self):
        """A file that is not a model (picked) and a broken env.map (dropped): the program's own
        message and status, as natively, and the page offers to start again."""
        cases = [
            ('not a model', 'pick', 'notes.plg', b'\x89PNG\r\n\x1a\n\0\0\0\rIHDR'),
            ('broken env.map', 'drop', 'env.map', b'RDC\0broken'),
        ]
        for label, how, name, data in cases:
            with self.subTest(label):
                self.open('?model=cube&mode=1')
                if how == 'pick':
                    self.pick('pick-model', name, data)
                else:
                    self.drop(name, data)
                self.wait_for('location.search.includes("picked=1") && window.glintorb.console.includes("Select mode:")',
                              'the page on the bad file')
                folder = tempfile.mkdtemp(dir=self.scratch)
                native = Native(folder)
                with open(os.path.join(folder, name), 'wb') as f:
                    f.write(data)
                model = 'notes.plg' if how == 'pick' else 'cube'
                expected = native.run('1 \n', '1:+esc', [model])
                self.keys('enter')
                self.wait_for('window.glintorb.exitStatus !== null', 'the end of the run')
                self.assertEqual(self.js('return window.glintorb.exitStatus'), expected.returncode)
                self.assertNotEqual(expected.returncode, 0)
                text = self.js('return window.glintorb.console')
                for line in (expected.stdout + expected.stderr).decode().splitlines():
                    if line.strip() and 'picked/' not in line:
                        self.assertIn(line, text)
                self.assertTrue(self.js('return !document.getElementById("again").hidden'))
                self.assertEqual(self.js('return document.getElementById("status").className'), 'failed')

    def test_old_plg_files_run_as_glintorb_import_converts_them(self):
        """A dropped PLG file in an old dialect (comments, hex colours, a pentagon at each gable,
        CRLF) runs as glintorb-import converts it: the first frame and the program's lines equal
        the native program's on the import's file. One beyond the program's limits is refused
        before the program starts, with a message that points to glintorb-import."""
        if not OPTIONS.importer:
            self.skipTest('glintorb-import is not built')
        with open(os.path.join(OPTIONS.fixtures, 'oldplg', 'house.plg'), 'rb') as f:
            house = f.read()
        self.open('?model=cube&mode=1')
        self.drop('old house.plg', house)
        self.wait_for('location.search.includes("picked=1") && window.glintorb.console.includes("Select mode:")',
                      'the page on the old PLG file')
        text = self.js('return window.glintorb.console')
        self.assertIn('old house.plg: old PLG (comments, polygons of more than 4 corners), converted', text)
        source = os.path.join(self.scratch, 'old house.plg')
        with open(source, 'wb') as f:
            f.write(house)
        imported = subprocess.run([OPTIONS.importer, source, os.path.join(self.native.folder, 'old house.plg')],
                                  capture_output=True, timeout=60)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['old house.plg']))
        self.end_run()
        self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)
        native = self.native.run('1 ', '1:+esc', ['old house.plg']).stdout.decode()
        reading = [line for line in native.splitlines() if line.startswith('Reading ')]
        self.assertEqual(reading, ['Reading oldhouse with 26 vertexes and 16 polygons...'])
        self.assertIn(reading[0], self.js('return window.glintorb.console'))

        # A 122 x 62 grid of quads under a comment: 15 128 triangles, beyond the 15 000, which
        # the page simplifies as glintorb-import does.
        columns, rows = 122, 62
        grid = ['# too large for the program without simplifying',
                f'grid {(columns + 1) * (rows + 1)} {columns * rows}']
        grid += [f'{x} {y} 0' for y in range(rows + 1) for x in range(columns + 1)]
        grid += [f'7 4 {y * (columns + 1) + x} {(y + 1) * (columns + 1) + x} {(y + 1) * (columns + 1) + x + 1} '
                 f'{y * (columns + 1) + x + 1}' for y in range(rows) for x in range(columns)]
        self.open('?model=cube&mode=1')
        self.drop('grid.plg', ('\n'.join(grid) + '\n').encode())
        self.wait_for('location.search.includes("picked=1") && window.glintorb.console.includes("Select mode:")',
                      'the page on the simplified file')
        self.assertIn('grid.plg: old PLG (comments), converted as glintorb-import converts it: simplified from '
                      '15128 triangles', self.js('return window.glintorb.console'))
        self.first_picture()
        self.end_run()

    def test_an_import_that_takes_too_long_is_stopped(self):
        """A PLG file whose import runs past the page's time (&importseconds=1; these thirty
        polygons of 4096 corners take several seconds) ends the run with the page's message,
        and the page answers all along."""
        corners, polygons = 4096, 30
        lines = ['# circles', f'circles {corners} {polygons}']
        lines += [f'{math.cos(2 * math.pi * i / corners):.6f} {math.sin(2 * math.pi * i / corners):.6f} 0'
                  for i in range(corners)]
        lines += [f'1 {corners} ' + ' '.join(str(i) for i in range(corners))] * polygons
        self.open('?model=cube&mode=1&importseconds=1')
        self.drop('circles.plg', ('\n'.join(lines) + '\n').encode())
        self.wait_for('location.search.includes("picked=1") && window.glintorb.exitStatus !== null',
                      'the import to be stopped')
        self.assertEqual(self.js('return window.glintorb.exitStatus'), 1)
        self.assertIn('the PLG import of circles.plg took longer than 1 s and was stopped',
                      self.js('return window.glintorb.console'))
        self.assertTrue(self.js('return !document.getElementById("again").hidden'))

    def test_service_worker_isolates_static_hosting(self):
        """Served without the isolation headers, the page isolates itself through the service
        worker and runs."""
        if not os.path.exists(os.path.join(OPTIONS.site, 'coi-serviceworker.js')):
            self.skipTest('coi-serviceworker.js is not in the site (npm could not install it)')
        plain = Server(isolation=False)
        try:
            self.open('?model=cube&mode=1', server=plain)
            self.assertTrue(self.js('return crossOriginIsolated'))
            self.assertSamePicture(self.first_picture(), self.native.frame('1', ['cube']))
            self.end_run()
        finally:
            plain.stop()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--headless', required=True)
    parser.add_argument('--data', required=True)
    parser.add_argument('--serve', required=True)
    parser.add_argument('--import', dest='importer', default='')
    parser.add_argument('--fixtures', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fixtures'))
    OPTIONS, rest = parser.parse_known_args()
    if OPTIONS.importer:
        OPTIONS.importer = os.path.abspath(OPTIONS.importer)
    for name in ('site', 'headless', 'data', 'serve', 'fixtures'):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    if not os.path.exists(os.path.join(OPTIONS.site, 'glintorb.js')):
        skip(f'the web page is not built (no {OPTIONS.site}/glintorb.js: emscripten is missing)')
    for program in ('chromium', 'chromedriver'):
        if not shutil.which(program):
            skip(f'{program} is not installed')
    try:
        import selenium  # noqa: F401
    except ImportError:
        skip('python3-selenium is not installed')
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
