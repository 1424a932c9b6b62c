#!/usr/bin/env python3
"""The page's looks in a real browser, as test_page.py drives the page (the same options): a
look chosen in the address or in the picker draws the frames glintorb-headless draws with the
same --map, a bad name is refused with the list of looks, a picture is refused with the way to
make a map of it, and the picker works with touch at a phone's size.

    test_looks.py --site SITE --headless GLINTORB_HEADLESS --data DATA --serve SERVE_PY
"""
import os
import subprocess
import unittest

import test_page


class LooksTest(test_page.PageTest):
    """Only the cases below run here (load_tests); the page's helpers come from PageTest."""

    @classmethod
    def look_names(cls):
        """The bundled looks as glintorb-mkenv, beside glintorb-headless, lists them."""
        mkenv = os.path.join(os.path.dirname(test_page.OPTIONS.headless), 'glintorb-mkenv')
        listed = subprocess.run([mkenv, '--list-looks'], capture_output=True, text=True, check=True).stdout
        return [line.split()[0] for line in listed.splitlines()]

    def picker(self):
        """The picker's buttons: [look, pressed, the preview's natural width, its corner's alpha]."""
        return self.js('''
            return [...document.querySelectorAll('#looks .look')].map((button) => {
              const image = button.querySelector('img');
              const canvas = document.createElement('canvas');
              canvas.width = canvas.height = 4;
              const context = canvas.getContext('2d');
              context.drawImage(image, 0, 0);
              return [button.dataset.look, button.getAttribute('aria-pressed') === 'true', image.naturalWidth,
                      context.getImageData(0, 0, 1, 1).data[3]];
            });''')

    def wait_restarted(self, query_part, what):
        self.wait_for(f'location.search.includes({query_part!r}) && window.glintorb && '
                      'window.glintorb.console.includes("Select mode:")', what)

    def test_a_look_in_the_address_draws_as_native(self):
        """&map=jade: the first frame is glintorb-headless's with --map jade, in jade's palette
        and not the default one; the picker shows jade pressed and the controls name it."""
        self.open('?model=knot&mode=1&map=jade')
        page = self.first_picture()
        self.assertSamePicture(page, self.native.frame('1', ['knot'], options=['--map', 'jade']))
        self.assertNotEqual(page[3], self.native.frame('1', ['knot'])[3], 'jade drew with the default palette')
        self.assertEqual([look for look, pressed, *_ in self.picker() if pressed], ['jade'])
        self.assertEqual(self.js('return document.getElementById("envmap-name").textContent'), 'map: the look jade')
        self.end_run()
        self.assertEqual(self.js('return window.glintorb.exitStatus'), 0)

    def test_the_picker_restarts_the_same_model_in_the_chosen_look(self):
        """The picker lists every bundled look with its preview (96 pixels, transparent round the
        knot), the default map's look pressed. A choice restarts the run on the same model, a
        bundled or a picked one, in that look; a picked env.map then takes the look's place."""
        self.open('?model=torus&mode=1')
        shown = self.picker()
        self.assertEqual([look for look, *_ in shown], self.look_names())
        self.assertEqual([look for look, pressed, *_ in shown if pressed], ['chrome'])
        for look, _, width, corner_alpha in shown:
            self.assertEqual((width, corner_alpha), (96, 0), f'the preview of {look}')
        previews = set()
        for look, *_ in shown:
            with open(os.path.join(test_page.OPTIONS.site, 'looks', f'{look}.png'), 'rb') as f:
                previews.add(f.read())
        self.assertEqual(len(previews), len(shown), 'two looks have the same preview')

        self.browser.find_element('css selector', '#looks [data-look="gold"]').click()
        self.wait_restarted('map=gold', 'the page in gold')
        self.assertEqual(self.js('return document.getElementById("model").value'), 'torus')
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['torus'], options=['--map', 'gold']))
        self.end_run()

        with open(os.path.join(test_page.OPTIONS.data, 'cube.plg'), 'rb') as f:
            cube = f.read()
        self.pick('pick-model', 'my cube.plg', cube)
        self.wait_restarted('picked=1', 'the page on the picked cube')
        self.browser.find_element('css selector', '#looks [data-look="clay"]').click()
        self.wait_restarted('map=clay', 'the picked cube in clay')
        self.assertIn('picked=1', self.browser.current_url)
        self.native_copy('my cube.plg', cube)
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['my cube.plg'], options=['--map', 'clay']))
        self.assertEqual(self.js('return document.getElementById("status").textContent'), 'running my cube.plg')
        self.end_run()

        toon = os.path.join(test_page.OPTIONS.site, 'looks', 'toon.map')
        with open(toon, 'rb') as f:
            self.pick('pick-envmap', 'mine.map', f.read())
        self.wait_for('!location.search.includes("map=") && window.glintorb && '
                      'window.glintorb.console.includes("Select mode:")', 'the page on the picked env.map')
        self.assertEqual([look for look, pressed, *_ in self.picker() if pressed], [])
        self.assertEqual(self.js('return document.getElementById("envmap-name").textContent'), 'map: mine.map')
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['my cube.plg'], options=['--map', toon]))
        self.end_run()
        self.browser.find_element('id', 'forget').click()
        self.wait_for('!location.search.includes("picked") && window.glintorb.console.includes("Select mode:")',
                      'the page without the picked files')

    def test_bad_look_names_and_pictures_are_refused(self):
        """A name of no bundled look (a path too) is refused with the list of the looks, and
        "Start again" leaves it out; a picture picked or dropped as the map is refused with the
        way to make a map of it, and the run goes on as it was."""
        listed = ', '.join(self.look_names())
        for name in ('JADE', '../looks/jade'):
            with self.subTest(name):
                self.browser.get(self.server.url + f'?model=cube&mode=1&map={name}')
                self.wait_for('window.glintorb && window.glintorb.exitStatus !== null', 'the refusal')
                self.assertIn(f'&map={name} is not the name of a bundled look: {listed}.', self.messages())
                self.assertEqual(self.js('return document.getElementById("status").className'), 'failed')
                self.assertNotIn('Select mode:', self.js('return window.glintorb.console'))
                self.browser.find_element('id', 'again').click()
                self.wait_for('window.glintorb && window.glintorb.console.includes("Select mode:")', 'the page again')
                self.assertEqual(self.browser.current_url.split('?')[1], 'model=cube&mode=1')

        self.open('?model=cube&mode=1&map=pearl')
        for way, name in (('drop', 'matcap.png'), ('pick-envmap', 'matcap.JPG')):
            with self.subTest(name):
                picture = b'\x89PNG\r\n\x1a\n' if name.endswith('png') else b'\xff\xd8\xff\xe0'
                if way == 'drop':
                    self.drop(name, picture)
                else:
                    self.pick(way, name, picture)
                self.wait_for(f'document.getElementById("messages").textContent.includes("glintorb-mkenv {name}")',
                              'the refusal')
                self.assertIn(f'As a map, a picture needs the quantiser of glintorb-mkenv, which the page has no '
                              f'build of: make the map on your computer with "glintorb-mkenv {name} env.map"',
                              self.messages())
                self.assertEqual(self.browser.current_url.split('?')[1], 'model=cube&mode=1&map=pearl')
                self.assertEqual(self.js('return document.getElementById("status").className'), 'running')
        self.assertSamePicture(self.first_picture(), self.native.frame('1', ['cube'], options=['--map', 'pearl']))
        self.end_run()

    def test_the_picker_at_a_phones_size_with_touch(self):
        """At 390 x 844 with touch only, every look's button lies within the width, and a tap on
        one restarts the run in that look."""
        try:
            self.browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': 390, 'height': 844, 'deviceScaleFactor': 3, 'mobile': True})
            self.browser.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 2})
            self.open('?model=knot&mode=1')
            boxes = self.js('''return [...document.querySelectorAll('#looks .look')].map((button) => {
                const r = button.getBoundingClientRect();
                return [r.left, r.right, r.width, innerWidth];
              });''')
            self.assertEqual(len(boxes), len(self.look_names()))
            for left, right, width, inner_width in boxes:
                self.assertGreaterEqual(left, 0)
                self.assertLessEqual(right, inner_width)
                self.assertGreaterEqual(width, 44, 'a button too small to tap')
            x, y = self.js('''const button = document.querySelector('#looks [data-look="pearl"]');
                button.scrollIntoView({block: 'center'});
                const r = button.getBoundingClientRect();
                return [r.left + r.width / 2, r.top + r.height / 2];''')
            for kind, points in (('touchStart', [{'x': x, 'y': y}]), ('touchEnd', [])):
                self.browser.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})
            self.wait_restarted('map=pearl', 'the page in pearl after the tap')
            self.assertSamePicture(self.first_picture(), self.native.frame('1', ['knot'], options=['--map', 'pearl']))
            self.end_run()
        finally:
            self.browser.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})
            self.browser.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def load_tests(loader, tests, pattern):
    return unittest.TestSuite(LooksTest(name) for name in sorted(vars(LooksTest)) if name.startswith('test_'))


if __name__ == '__main__':
    test_page.main()
