// Empty: this crate exists only to pin and download raylib-sys.
