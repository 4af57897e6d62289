# What every install of the station holds, read off the manual pages: each page of section 1
# is a program. Sourced by the install, package and archive checks, through check_common.sh.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pages=()     # man1/distserver.1, man5/orvik-station.5, ...
programs=()  # distserver, ...
for page in "$source_dir"/man/*.[1-8]; do
  page=$(basename "$page")
  pages+=("man${page##*.}/$page")
  [[ $page != *.1 ]] || programs+=("${page%.1}")
done
unset page
