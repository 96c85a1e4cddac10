// The keys go by their place on the keyboard, as on the desktop: W, A, S and D
// are the keys where a US layout has those letters, whatever letter the
// player's layout gives them. The game's library reads a key event's keyCode,
// which follows the layout's letter, so before the library sees an event (this
// listener comes first) a letter key's event gets the keyCode of its place
// (its code, KeyA to KeyZ), and a letter a layout puts on another place (W on
// a French keyboard's Z) is no letter key. Events that name no place keep
// their keyCode.
(function () {
  function setKeyCode(event, keyCode) {
    if (event.keyCode !== keyCode) Object.defineProperty(event, "keyCode", { value: keyCode });
  }
  function byPlace(event) {
    var place = /^Key([A-Z])$/.exec(event.code);
    if (place) setKeyCode(event, place[1].charCodeAt(0));
    else if (event.code && event.keyCode >= 65 && event.keyCode <= 90) setKeyCode(event, 0);
  }
  window.addEventListener("keydown", byPlace, true);
  window.addEventListener("keyup", byPlace, true);
})();
