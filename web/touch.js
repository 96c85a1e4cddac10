// The touch buttons: on a touch screen the page shows four buttons, and
// holding one holds its key for the game, as the keyboard does. The game reads
// the keyboard, so a button sends its key's keydown when the first finger
// comes onto it and its keyup when the last one leaves it: lifted, slid off or
// cancelled. Each finger counts on its own, so two buttons held at once are
// two keys held. Keys held by touch are let go when the page is hidden or
// loses the focus.
(function () {
  var KEY_CODES = { w: 87, a: 65, s: 83, d: 68 };
  var pad = document.getElementById("pad");
  var buttons = pad.querySelectorAll("button[data-key]");
  var pointersDown = {}; // the touches (pointers) that went down on the pad and are not up yet
  var holders = {}; // key -> { pointer id: true } of the pointers holding its button

  function sendKey(type, key) {
    var keyCode = KEY_CODES[key];
    var event = new KeyboardEvent(type, {
      key: key, code: "Key" + key.toUpperCase(), keyCode: keyCode, which: keyCode, bubbles: true
    });
    // Browsers that leave keyCode out of a new event's settings.
    if (event.keyCode !== keyCode) Object.defineProperty(event, "keyCode", { value: keyCode });
    window.dispatchEvent(event);
  }

  function hold(button, pointer) {
    var key = button.dataset.key;
    var by = holders[key] || (holders[key] = {});
    var wasHeld = Object.keys(by).length > 0;
    by[pointer] = true;
    if (wasHeld) return;
    button.classList.add("held");
    sendKey("keydown", key);
  }

  function letGo(button, pointer) {
    var key = button.dataset.key;
    var by = holders[key];
    if (!by || !by[pointer]) return;
    delete by[pointer];
    if (Object.keys(by).length > 0) return;
    button.classList.remove("held");
    sendKey("keyup", key);
  }

  function letGoEverywhere(pointer) {
    delete pointersDown[pointer];
    buttons.forEach(function (button) { letGo(button, pointer); });
  }

  // Every pointer holding a button is down on the pad.
  function letGoOfAll() {
    Object.keys(pointersDown).forEach(letGoEverywhere);
  }

  buttons.forEach(function (button) {
    button.addEventListener("pointerdown", function (event) {
      event.preventDefault();
      // A touch is kept by the element it went down on; let it go, so that
      // sliding off the button (or onto another) is seen.
      if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
      pointersDown[event.pointerId] = true;
      hold(button, event.pointerId);
    });
    button.addEventListener("pointerenter", function (event) {
      if (pointersDown[event.pointerId]) hold(button, event.pointerId);
    });
    button.addEventListener("pointerleave", function (event) { letGo(button, event.pointerId); });
  });
  window.addEventListener("pointerup", function (event) { letGoEverywhere(event.pointerId); });
  window.addEventListener("pointercancel", function (event) { letGoEverywhere(event.pointerId); });
  // No long-press menu, no text selection, no double-tap zoom on the pad.
  pad.addEventListener("contextmenu", function (event) { event.preventDefault(); });
  pad.addEventListener("touchstart", function (event) { event.preventDefault(); }, { passive: false });

  window.addEventListener("blur", letGoOfAll);
  window.addEventListener("pagehide", letGoOfAll);
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) letGoOfAll();
  });

  // A touch screen: one whose main pointer is a finger, or any screen as soon
  // as it is touched.
  function showPad() {
    if (document.body.classList.contains("touch")) return;
    document.body.classList.add("touch");
    document.getElementById("help").textContent =
      "Steer the blue square with the four buttons (or W, A, S and D); every frame on the pink block scores.";
    window.fitField();
  }
  if (window.matchMedia("(pointer: coarse)").matches) showPad();
  window.addEventListener("touchstart", showPad, { passive: true });
})();
