#!/usr/bin/env bash
# Draws the program's pictures (window icon, logos, tab and button pictures)
# into app/art/ with ImageMagick. The results are committed; run this again
# only to change them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/app/art
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

blue='rgb(0,64,128)'
link='rgb(17,102,170)'
green='rgb(46,150,60)'
red='rgb(200,40,40)'
font=DejaVu-Sans-Bold

# name, width, height, then ImageMagick drawing arguments for a picture of
# that size. It is drawn at 100, 150 and 200 % (name.png, name@150.png,
# name@200.png): the drawing is scaled (coordinates and strokes through the
# affine setting, the text's point size and offsets here), not the finished
# picture, so each size is sharp.
art() {
  local name=$1 width=$2 height=$3; shift 3
  local scale factor arg args next file
  for scale in 100 150 200; do
    factor=$(awk "BEGIN { print $scale / 100 }")
    args=()
    next=
    for arg in "$@"; do
      case $next in
        points) arg=$(awk "BEGIN { print $arg * $factor }") ;;
        offset) arg=$(echo "$arg" | awk -F+ -v f="$factor" '{ printf "+%g+%g", $2 * f, $3 * f }') ;;
      esac
      case $arg in
        -pointsize) next=points ;;
        -annotate) next=offset ;;
        *) next= ;;
      esac
      args+=("$arg")
    done
    file=$name.png
    [ "$scale" != 100 ] && file=$name@$scale.png
    convert -size "$((width * scale / 100))x$((height * scale / 100))" xc:none -affine "$factor,0,0,$factor,0,0" \
      "${args[@]}" -strip "PNG32:$out/$file"
  done
}

# name, then drawing arguments for a 22x22 picture of the tabs and buttons.
pic() {
  local name=$1; shift
  art "$name" 22 22 "$@"
}

# A sheet of paper with a folded corner, the base of several pictures.
paper=(-fill white -stroke "$blue" -strokewidth 1 -draw "path 'M 4.5,2.5 L 13.5,2.5 L 17.5,6.5 L 17.5,19.5 L 4.5,19.5 Z'"
       -fill 'rgb(200,215,235)' -draw "path 'M 13.5,2.5 L 13.5,6.5 L 17.5,6.5 Z'"
       -stroke 'rgb(150,170,200)' -draw "line 7,9 15,9" -draw "line 7,12 15,12" -draw "line 7,15 12,15")

# Small round badges in the lower right corner.
plus=(-stroke none -fill "$green" -draw "circle 16.5,16.5 16.5,11" -fill white -draw "rectangle 13,15.5 20,17.5" -draw "rectangle 15.5,13 17.5,20")
minus=(-stroke none -fill "$red" -draw "circle 16.5,16.5 16.5,11" -fill white -draw "rectangle 13,15.5 20,17.5")
gear=(-fill none -stroke 'rgb(90,100,115)' -strokewidth 3.2 -draw "stroke-dasharray 2.3 2.3 circle 9.5,9.5 9.5,3.8"
      -strokewidth 2.6 -draw "circle 9.5,9.5 9.5,5.3" -fill white -stroke none -draw "circle 9.5,9.5 9.5,7.6")
shortcut=(-fill white -stroke "$blue" -strokewidth 1 -draw "rectangle 2.5,2.5 14.5,14.5"
          -fill none -stroke "$link" -strokewidth 2 -draw "path 'M 6,12 C 6,8 8,6 12,6'"
          -fill "$link" -stroke none -draw "polygon 10,3 14,6 10,9")

pic tab_logo -fill "$blue" -stroke none -draw "roundrectangle 1,1 20,20 4,4" \
  -fill white -font "$font" -pointsize 15 -gravity center -annotate +0+0 "K"
pic tab_sign "${paper[@]}" -stroke none -fill "$blue" -draw "polygon 20,6 21.5,7.5 12,17 10,18 11,16" \
  -fill 'rgb(240,190,60)' -draw "polygon 10,18 11,16 12,17"
pic tab_verify -stroke none -fill "$green" -draw "circle 11,11 11,1.5" \
  -fill none -stroke white -strokewidth 2.6 -draw "polyline 6,11.5 9.5,15 16,7.5"
pic tab_setup "${gear[@]}" -fill none -stroke 'rgb(90,100,115)' -strokewidth 2.6 -draw "stroke-dasharray 2 2 circle 15.5,15.5 15.5,11.8" \
  -strokewidth 2 -draw "circle 15.5,15.5 15.5,12.8" -fill white -stroke none -draw "circle 15.5,15.5 15.5,14.3"
pic exit -fill 'rgb(150,95,50)' -stroke 'rgb(90,55,25)' -strokewidth 1 -draw "rectangle 3.5,2.5 12.5,19.5" \
  -fill 'rgb(240,200,80)' -stroke none -draw "circle 10.5,11 10.5,10" \
  -fill "$red" -draw "polygon 13,9 17,9 17,6 21,11 17,16 17,13 13,13"
pic view "${paper[@]}" -fill white -stroke "$blue" -strokewidth 1 -draw "ellipse 14,15 7.5,4.5 0,360" \
  -fill "$link" -stroke none -draw "circle 14,15 14,12.3" -fill "$blue" -draw "circle 14,15 14,13.8"
pic ext_add "${paper[@]}" "${plus[@]}"
pic ext_remove "${paper[@]}" "${minus[@]}"
pic dll_register "${gear[@]}" "${plus[@]}"
pic dll_unregister "${gear[@]}" "${minus[@]}"
pic link_add "${shortcut[@]}" "${plus[@]}"
pic link_remove "${shortcut[@]}" "${minus[@]}"

# The product picture of the logo page: a signed sheet beside the name.
art logo_product 300 130 \
  -fill 'rgb(230,238,248)' -stroke "$blue" -strokewidth 2 -draw "path 'M 20,12 L 72,12 L 92,32 L 92,118 L 20,118 Z'" \
  -fill 'rgb(190,210,235)' -draw "path 'M 72,12 L 72,32 L 92,32 Z'" \
  -stroke 'rgb(150,170,200)' -strokewidth 3 -draw "line 32,48 80,48" -draw "line 32,60 80,60" -draw "line 32,72 66,72" \
  -stroke none -fill "$green" -draw "circle 78,98 78,78" \
  -fill none -stroke white -strokewidth 5 -draw "polyline 68,98 75,106 89,89" \
  -stroke none -fill "$blue" -font "$font" -pointsize 58 -annotate +112+78 "Kwz" \
  -fill "$link" -font DejaVu-Sans -pointsize 13 -annotate +114+102 "Firmador y verificador" \
  -annotate +114+120 "según AEAT"

# The maker's word mark.
art logo_maker 220 56 \
  -fill "$blue" -stroke none -draw "roundrectangle 4,6 48,50 8,8" \
  -fill white -draw "polygon 14,16 38,16 38,21 22,40 38,40 38,45 14,45 14,40 30,21 14,21" \
  -fill "$blue" -font "$font" -pointsize 30 -annotate +56+39 "Zentrava"

# The window icon: a blue sheet with a green seal, at three sizes.
for size in 16 32 48; do
  convert -size 48x48 xc:none \
    -fill white -stroke "$blue" -strokewidth 3 -draw "path 'M 8,3 L 30,3 L 40,13 L 40,45 L 8,45 Z'" \
    -fill 'rgb(190,210,235)' -draw "path 'M 30,3 L 30,13 L 40,13 Z'" \
    -stroke 'rgb(150,170,200)' -strokewidth 3 -draw "line 14,19 33,19" -draw "line 14,26 33,26" \
    -stroke none -fill "$green" -draw "circle 33,35 33,24" \
    -fill none -stroke white -strokewidth 4 -draw "polyline 27,35 31,40 39,30" \
    -resize ${size}x${size} "PNG32:$work/icon$size.png"
done
convert "$work/icon16.png" "$work/icon32.png" "$work/icon48.png" "$out/kwz.ico"
echo "pictures written to $out"
