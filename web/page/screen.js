// SPDX-License-Identifier: GPL-3.0-or-later
// The program's picture on the canvas, at the largest scale that keeps every
// line as thick as every other, and the page full screen.
import { page, say } from './shared.js';

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const stage = document.getElementById('stage');
const play = document.getElementById('play');

// The picture fills a 4:3 monitor, as every adapter's did. It is drawn at
// a whole number of device pixels per picture pixel across (and down too,
// where the picture's pixels are square), the largest that fits, so every
// line is as thick as every other; where even one does not fit, it is
// scaled down, still without smoothing.
export function fit() {
  const dpr = window.devicePixelRatio || 1;
  const roomWidth = stage.clientWidth;
  const roomHeight = stage.clientHeight;
  const w = canvas.width;
  const h = canvas.height;
  const square = w * 3 === h * 4;
  const across = Math.floor(Math.min(roomWidth * dpr / w, roomHeight * dpr * 4 / 3 / w));
  let width, height;
  if (across >= 1) {
    width = w * across / dpr;
    height = square ? h * across / dpr : width * 3 / 4;
    page.scale = { x: across, y: square ? across : width * dpr / h * 3 / 4 };
  } else {
    width = Math.min(roomWidth, roomHeight * 4 / 3);
    height = width * 3 / 4;
    page.scale = { x: width * dpr / w, y: height * dpr / h };
  }
  // On whole device pixels, so that no column is split between two.
  const left = Math.floor((roomWidth - width) / 2 * dpr) / dpr;
  const top = Math.floor((roomHeight - height) / 2 * dpr) / dpr;
  canvas.style.width = width + 'px';
  canvas.style.height = height + 'px';
  canvas.style.left = left + 'px';
  canvas.style.top = top + 'px';
}

export function watchSize() {
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  fit();
}

// The program's picture (tbShow): RGBA bytes in its memory.
export function show(rgba, width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    fit();
  }
  const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
  context.putImageData(new ImageData(pixels, width, height), 0, 0);
  if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
}

export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(function () { /* already left */ });
  } else if (play.requestFullscreen) {
    play.requestFullscreen().catch(function () { say('This browser cannot show the page full screen.'); });
  }
}
