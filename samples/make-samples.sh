#!/bin/sh
# Turns the sample sources (flat ODF text) into the documents shipped in
# Samples/, in the formats users bring. Run it after changing a source and
# commit the results; the build only copies Samples/ beside the program.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/Samples"
profile=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$profile" "$work"' EXIT INT TERM

# source name | extension | the office's export filter
convert() {
    soffice --headless --norestore --nologo --nolockcheck \
        "-env:UserInstallation=file://$profile" \
        --convert-to "$2:$3" --outdir "$work" "$here/sources/$1.fodt" >/dev/null
    mv "$work/$1.$2" "$out/$1.$2"
}

mkdir -p "$out"
rm -f "$out"/*
convert "01 Letter" doc "MS Word 97"
convert "02 Quarterly Report" docx "MS Word 2007 XML"
convert "03 Garden Picture" odt "writer8"
convert "04 Packing List" rtf "Rich Text Format"
convert "05 Greek Greeting" docx "MS Word 2007 XML"
ls -l "$out"
