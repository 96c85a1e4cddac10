// The keys go by their place on the keyboard, as on the desktop: W, A, S and D
// are the keys where a US layout has those letters, whatever letter the
// player's layout gives them. The game's library reads a key event's keyCode,
// which follows the layout's letter, so before the library sees an event (this
// listener comes first) a letter key's event gets the keyCode of its place
// (its code, KeyA to KeyZ), and a letter a layout puts on another place (W on
// a French keyboard's Z) is no letter key. Events that name no place keep
// their keyCode.
//
// The keys the game uses do nothing else: a page with nothing to scroll hands
// an arrow key on to the page around it (a portal's, with the game in its
// frame), which would scroll away under the player. Keys held with Alt or the
// system key, and with Ctrl but for Ctrl+F9, are the browser's shortcuts and
// stay so. Tab, which the library would keep, moves the focus as on any page.
(function () {
  var STEERING = /^(Key[WASD]|Arrow(Up|Down|Left|Right))$/;
  // W, A, S, D and the arrows by keyCode, for a browser that names no place.
  var STEERING_CODES = [87, 65, 83, 68, 37, 38, 39, 40];
  var F9 = 120, TAB = 9;

  function setKeyCode(event, keyCode) {
    if (event.keyCode !== keyCode) Object.defineProperty(event, "keyCode", { value: keyCode });
  }
  function byPlace(event) {
    var place = /^Key([A-Z])$/.exec(event.code);
    if (place) setKeyCode(event, place[1].charCodeAt(0));
    else if (event.code && event.keyCode >= 65 && event.keyCode <= 90) setKeyCode(event, 0);
  }
  function isTheGames(event) {
    if (event.altKey || event.metaKey) return false;
    if (event.keyCode === F9) return true;
    if (event.ctrlKey) return false;
    return event.code ? STEERING.test(event.code) : STEERING_CODES.indexOf(event.keyCode) >= 0;
  }
  function keyDown(event) {
    if (event.keyCode === TAB) {
      event.stopImmediatePropagation();
      return;
    }
    byPlace(event);
    if (isTheGames(event)) event.preventDefault();
  }
  window.addEventListener("keydown", keyDown, true);
  window.addEventListener("keyup", byPlace, true);
})();
