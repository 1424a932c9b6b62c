#!/usr/bin/env python3
"""The web page's true speed against the native headless runner's, from the program's own
report ("Rendering speed: ... frames/sec"), on one model in each mode asked for.

    bench/web_speed.py BUILD [MODEL] [SECONDS] [MODES] [RUNS]
                                  (default knot15000, 5 s, modes 1 and 5, 3 runs: the median)

The page runs unpaced (&unpaced=1) in headless Chromium, served by frontends/web/serve.py;
the native run is glintorb-headless on the real clock. Both turn the model (Right held) for
about SECONDS and then end with Escape. Prints a Markdown table. Needs Debian's python3 with
python3-selenium, chromium and chromium-driver, and a build with the web page.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'web'))
import test_page  # noqa: E402  (the tests' server and browser set-up)

SPEED = re.compile(r'Rendering speed: (-?\d+) triangles/sec \((-?[\d.]+) frames/sec\)')


def native_fps(headless, data, model, mode, seconds):
    # Frames rather than seconds decide the native run's length: a first run measures the
    # rate, a second runs for about `seconds` at it.
    frames = 2000
    for _ in range(2):
        result = subprocess.run([headless, '--keys', f'0:+right,{frames}:+esc', '--', model],
                                input=f'{mode} '.encode(), cwd=data, capture_output=True, timeout=600)
        fps = float(SPEED.search(result.stdout.decode()).group(2))
        frames = max(200, int(fps * seconds))
    return fps


def page_fps(browser, url, model, mode, seconds):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    browser.get(f'{url}?model={model}&mode={mode}&unpaced=1')
    deadline = time.monotonic() + 30
    while 'To abort' not in browser.execute_script('return window.glintorb.console'):
        if time.monotonic() > deadline:
            raise RuntimeError('the page did not start')
        time.sleep(0.05)
    ActionChains(browser).key_down(Keys.ENTER).perform()
    ActionChains(browser).key_up(Keys.ENTER).perform()
    ActionChains(browser).key_down(Keys.ARROW_RIGHT).perform()
    time.sleep(seconds)
    ActionChains(browser).key_up(Keys.ARROW_RIGHT).key_down(Keys.ESCAPE).perform()
    while browser.execute_script('return window.glintorb.exitStatus') is None:
        time.sleep(0.05)
    ActionChains(browser).key_up(Keys.ESCAPE).perform()
    return float(SPEED.search(browser.execute_script('return window.glintorb.console')).group(2))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build')
    model = sys.argv[2] if len(sys.argv) > 2 else 'knot15000'
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    modes = sys.argv[4].split(',') if len(sys.argv) > 4 else ['1', '5']
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    headless = os.path.join(build, 'bin', 'glintorb-headless')
    data = os.path.join(build, 'share', 'glintorb')
    test_page.OPTIONS = type('Options', (), {'site': os.path.join(build, 'web'),
                                             'serve': os.path.join(ROOT, 'frontends', 'web', 'serve.py')})
    server = test_page.Server()
    with tempfile.TemporaryDirectory() as profile:
        try:
            browser = test_page.start_browser(profile)
        except BaseException:
            server.stop()
            raise
        try:
            print(f'| {model}, mode | native frames/s | page frames/s | page / native |')
            print('|---|---|---|---|')
            for mode in modes:
                native = statistics.median(native_fps(headless, data, model, mode, seconds)
                                           for _ in range(runs))
                page = statistics.median(page_fps(browser, server.url, model, mode, seconds)
                                         for _ in range(runs))
                print(f'| {mode} | {native:.1f} | {page:.1f} | {page / native:.2f} |', flush=True)
        finally:
            browser.quit()
            server.stop()


if __name__ == '__main__':
    main()
