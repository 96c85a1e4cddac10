// The field fits the window. The game still draws, and captures, 1280x720.
//
// In a portal's frame, and in a window of about 16:9, the field fills it: as
// large as the window holds it, 16:9 kept, the rest the page's background, and
// the capture buttons and the help line lie over the field's foot while the
// pointer moves over the page (for a while after it stops) or a control has
// the keyboard. Enlarged, it is shown by a whole number where that fills the
// window nearly as well, so that every pixel of the game stays a sharp square.
//
// Elsewhere (another window, a phone, any touch screen) the 1280x720 canvas is
// shown as large as the window holds it beside everything else on the page
// (the touch buttons, the capture buttons, the help line), 16:9 kept, never
// cropped and never needing a scroll. A window that holds it at 1:1 shows it
// at 1:1, pixel for pixel; larger ones enlarge it by whole numbers only, and
// at most twice.
(function () {
  var FIELD_WIDTH = 1280, FIELD_HEIGHT = 720;
  var MOST_ENLARGED = 2;
  // Width over height within a twentieth of 16:9's.
  var ABOUT_16_9 = 1.05;
  // A whole-number enlargement where it fills this much of what the exact one would.
  var NEARLY_FILLED = 0.95;
  var CONTROLS_SHOWN_MS = 2500;
  var canvas = document.getElementById("canvas");
  var main = document.querySelector("main");
  var play = document.querySelector(".play");
  var pad = document.getElementById("pad");
  var controls = document.getElementById("controls");
  // Comparing with the page above works across origins, as a portal's is.
  var inFrame = window.self !== window.top;

  function fills(page) {
    if (document.body.classList.contains("touch")) return false;
    var shape = page.clientWidth / page.clientHeight / (FIELD_WIDTH / FIELD_HEIGHT);
    return inFrame || (shape <= ABOUT_16_9 && shape >= 1 / ABOUT_16_9);
  }

  // The field at `scale`, centred in `page` when it fills it.
  function show(scale, page) {
    var width = Math.floor(FIELD_WIDTH * scale), height = Math.floor(FIELD_HEIGHT * scale);
    var field = document.documentElement.style;
    field.setProperty("--field-width", width + "px");
    field.setProperty("--field-height", height + "px");
    field.setProperty("--field-left", (page ? (page.clientWidth - width) / 2 : 0) + "px");
    field.setProperty("--field-top", (page ? (page.clientHeight - height) / 2 : 0) + "px");
    canvas.classList.toggle("enlarged", scale > 1 && scale === Math.floor(scale));
  }

  function fill(page) {
    var exact = Math.min(page.clientWidth / FIELD_WIDTH, page.clientHeight / FIELD_HEIGHT);
    var whole = Math.floor(exact);
    show(whole >= 1 && whole / exact >= NEARLY_FILLED ? whole : exact, page);
  }

  function fitBeside(page) {
    var field = page.style;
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
    show(scale, null);
  }

  function fit() {
    var page = document.documentElement;
    // The touch buttons go beside the field on a screen wider than high, below it otherwise.
    document.body.classList.toggle("landscape", page.clientWidth > page.clientHeight);
    var filling = fills(page);
    document.body.classList.toggle("fill", filling);
    if (filling) fill(page);
    else fitBeside(page);
  }

  // The controls over the field: shown while the pointer moves, and for a while
  // after, or while it is on them.
  var hiding = 0;
  function pointing() {
    document.body.classList.add("pointing");
    clearTimeout(hiding);
    hiding = setTimeout(function rest() {
      if (controls.matches(":hover")) hiding = setTimeout(rest, CONTROLS_SHOWN_MS);
      else document.body.classList.remove("pointing");
    }, CONTROLS_SHOWN_MS);
  }
  document.addEventListener("pointermove", pointing);
  // Out of the page (onto the portal's, or out of the window): nothing it goes to.
  document.addEventListener("pointerout", function (event) {
    if (event.relatedTarget) return;
    clearTimeout(hiding);
    document.body.classList.remove("pointing");
  });

  window.fitField = fit;
  window.addEventListener("resize", fit);
  fit();
})();
