# bash completion for quillborrow, loaded by bash-completion from its completions folder.

_quillborrow() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -n | --count | --seed)
      return
      ;;
    -o | --output)
      _filedir
      return
      ;;
    --lists | --make-lists | --check-lists)
      _filedir -d
      return
      ;;
  esac
  $split && return

  local word
  for word in "${words[@]:1:cword-1}"; do
    # Nothing after "--" is an option, and the program takes no operands.
    [[ $word == -- ]] && return
  done
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-n --count -o --output --seed --lists
      --make-lists --check-lists -h --help --version --' -- "$cur")
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
  fi
} &&
  complete -F _quillborrow quillborrow
