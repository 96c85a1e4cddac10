// The field fits the window: the 1280x720 canvas is shown as large as the
// window holds it beside everything else on the page (the touch buttons, the
// capture buttons, the help line), 16:9 kept, never cropped and never needing
// a scroll. A window that holds it at 1:1 shows it at 1:1, pixel for pixel;
// larger ones enlarge it by whole numbers only, so that every pixel of the
// game stays a sharp square, and at most twice. The game still draws, and
// captures, 1280x720.
(function () {
  var FIELD_WIDTH = 1280, FIELD_HEIGHT = 720;
  var MOST_ENLARGED = 2;
  var canvas = document.getElementById("canvas");
  var main = document.querySelector("main");
  var play = document.querySelector(".play");
  var pad = document.getElementById("pad");

  function fit() {
    var page = document.documentElement;
    var field = page.style;
    // The touch buttons go beside the field on a screen wider than high, below it otherwise.
    document.body.classList.toggle("landscape", page.clientWidth > page.clientHeight);
    field.setProperty("--field-width", "0px");
    field.setProperty("--field-height", "0px");
    var style = getComputedStyle(main);
    var padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    var gap = parseFloat(getComputedStyle(play).gap) || 0;
    var padShown = pad.offsetWidth > 0;
    var beside = padShown && getComputedStyle(play).flexDirection === "row";
    // What the page needs besides the row of the field and the touch buttons.
    var around = main.offsetHeight - play.offsetHeight;
    var width = page.clientWidth - padding - (beside ? pad.offsetWidth + gap : 0);
    var height = page.clientHeight - around - (padShown && !beside ? pad.offsetHeight + gap : 0);
    var scale = Math.max(0, Math.min(width / FIELD_WIDTH, height / FIELD_HEIGHT));
    if (scale >= 1) scale = Math.min(Math.floor(scale), MOST_ENLARGED);
    field.setProperty("--field-width", Math.floor(FIELD_WIDTH * scale) + "px");
    field.setProperty("--field-height", Math.floor(FIELD_HEIGHT * scale) + "px");
    canvas.classList.toggle("enlarged", scale > 1);
  }

  window.fitField = fit;
  window.addEventListener("resize", fit);
  fit();
})();
