# fish completion for quillborrow, found in fish's vendor completions folder.

complete -c quillborrow -f
complete -c quillborrow -s n -l count -x -d 'Write COUNT sentences to standard output (batch mode)'
complete -c quillborrow -s o -l output -r -F -d 'With -n, write FILE as the dialogue does (- for standard output)'
complete -c quillborrow -l seed -x -d 'Seed the generator with a time of day in seconds'
complete -c quillborrow -l lists -x -a '(__fish_complete_directories)' -d 'Read the five word lists from DIR'
complete -c quillborrow -l make-lists -x -a '(__fish_complete_directories)' -d 'Make the five lists in DIR from DIR/*.txt'
complete -c quillborrow -l check-lists -x -a '(__fish_complete_directories)' -d 'Say what a run will read of each list'
complete -c quillborrow -s h -l help -d 'Show the usage and exit'
complete -c quillborrow -l version -d 'Show the version and exit'
