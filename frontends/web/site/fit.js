// Sizes the page's monitor and canvas: the monitor (#monitor) takes the largest 4:3 box that
// fits the width of its column and the visible window's height below its top, so the whole
// picture shows without scrolling and the controls come below it (the touch bar, when it
// shows, right under the picture and within the window too); in full screen, the whole
// screen. In that box the canvas shows its picture at 4:3, scaled by the largest whole number
// that fits, with sharp pixels (a 320 x 200 picture becomes 960 x 720, each row drawn three or
// four times, none dropped), or, where the box is smaller than the picture, shrunk smoothly
// to the box (sharp shrinking would drop rows and columns).
'use strict';

function glintorbFit(monitor, canvas) {
  const MARGIN_PX = 8;          // kept free below the monitor
  const SMALLEST_WIDTH_PX = 160;

  function fit() {
    let width, height;
    if (document.fullscreenElement === monitor) {
      width = monitor.clientWidth;
      height = monitor.clientHeight;
    } else {
      const column = monitor.parentElement.clientWidth;
      const top = monitor.getBoundingClientRect().top + window.scrollY;
      const bar = document.getElementById('touchbar');
      const barHeight = bar && !bar.hidden ? bar.offsetHeight : 0;
      const below = window.innerHeight - top - MARGIN_PX - barHeight;
      width = Math.max(SMALLEST_WIDTH_PX, Math.floor(Math.min(column, below * 4 / 3)));
      height = width * 3 / 4;
      monitor.style.width = `${width}px`;
      monitor.style.height = `${height}px`;
    }
    // Whole numbers of CSS pixels: on a dense screen (a phone's three screen pixels to one) a
    // picture wider than the box is shrunk to it smoothly, which there still draws every row.
    const box = Math.min(width, Math.floor(height * 4 / 3));
    const scale = Math.floor(box / canvas.width);
    const shown = scale >= 1 ? scale * canvas.width : box;
    canvas.style.width = `${shown}px`;
    canvas.style.height = `${shown * 3 / 4}px`;
    canvas.classList.toggle('sharp', scale >= 1);
  }

  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();
  return fit;
}
