#!/bin/sh
# --help and -h print the program's options and switches and end at once:
# with no display a window would end the program with an error, and nothing
# may be written into the settings of the (private) home.
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for asked in --help -h; do
    if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_DATA_HOME="$home/data" timeout 20 "$program" "$asked" 2>"$home.err"); then
        echo "$asked: the program ended with an error:"
        cat "$home.err"
        rm -f "$home.err"
        exit 1
    fi
    rm -f "$home.err"
    for want in "Usage: " "-h, --help" /lang_ /show_osd /ext_update /debug_lang /comp_io /no_sv; do
        case $out in
        *"$want"*) ;;
        *)
            echo "$asked: no '$want' in:"
            echo "$out"
            exit 1
            ;;
        esac
    done
done
written=$(find "$home" -mindepth 1)
if [ -n "$written" ]; then
    echo "--help wrote: $written"
    exit 1
fi
echo "ok"
